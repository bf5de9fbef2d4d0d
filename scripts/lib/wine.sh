# shellcheck shell=bash
# Wine as the scripts run it: its environment, the project's prefixes,
# running a program, and finding the wineserver of a prefix and its folder.
# Installing Wine is scripts/lib/windows.sh's job; ending Wine programs,
# which the scripts do by their mark, process.sh's.
#   calories_wine_prefix "$CALORIES_PREFIX"  # made on first use; exports WINEPREFIX...
#   calories_wine build/app.exe args...; echo "exit code $?"

# shellcheck source=scripts/lib/paths.sh
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
# shellcheck source=scripts/lib/process.sh
source "$(dirname "${BASH_SOURCE[0]}")/process.sh"

# calories_forget_wine_env: drops every WINE* variable the caller brought
# (WINEPREFIX, WINESERVER, WINEDEBUG...), so that none decides which prefix
# or server a run uses or stops.
calories_forget_wine_env() {
  local v
  for v in $(compgen -e); do
    case $v in WINE*) unset "$v" ;; esac
  done
}

# calories_xdg_env: the caches and settings that Wine, fontconfig and
# ImageMagick would write under the user's home go under build/ instead.
calories_xdg_env() {
  export XDG_CACHE_HOME=$CALORIES_BUILD/xdg/cache
  export XDG_CONFIG_HOME=$CALORIES_BUILD/xdg/config
  export XDG_DATA_HOME=$CALORIES_BUILD/xdg/data
  # Made beforehand: fontconfig falls back to ~/.fontconfig when it cannot
  # make its folder, as when two programs race to make it.
  mkdir -p "$XDG_CACHE_HOME/fontconfig" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
}

# calories_wine_env PREFIX: exports the environment Wine runs with here.
calories_wine_env() {
  calories_forget_wine_env
  calories_xdg_env
  # Wine's debug channels stay off unless CALORIES_WINEDEBUG names some
  # (+keyboard,+event,... as WINEDEBUG takes them); wine-run then writes
  # what they print to build/wine-debug.log.
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=${CALORIES_WINEDEBUG:--all}
  # Every Wine process of the prefix must look for its server's folder in
  # one place, /tmp: Debian 13's Wine aborts ("free(): invalid pointer")
  # when TMPDIR is set at all. The folder goes once the server has
  # (calories_wineserver_dir_remove).
  unset TMPDIR
  # mscoree/mshtml off: no Mono/Gecko install attempts (no network, and slow).
  # winedbg off: a crash would start winedbg, and under qemu it hangs. With
  # it off, the crashed process exits with the exception code's low byte.
  # winemenubuilder off: it writes menu entries into the user's home.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
}

# The 32-bit Wine under qemu does not find Wine's own fonts in its data
# folder, so dialogs fell back to a wider font and the caption buttons lost
# their Marlett glyphs. Linked into the prefix's Fonts folder, they are found.
calories_wine_fonts() {
  local fonts=$WINEPREFIX/drive_c/windows/Fonts f
  mkdir -p "$fonts" || return 1
  for f in /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.ttc; do
    [ -e "$f" ] && ln -sf "$f" "$fonts/"
  done
  return 0
}

# calories_wine_prefix DIR: use DIR as WINEPREFIX. The first call makes it:
# 15-20 s and 1.3 GB, because Debian's DLLs are copied in. A prefix is ready
# once .calories-ready is in it; one whose making was cut short is made again.
calories_wine_prefix() {
  mkdir -p "$1" || return 1
  calories_wine_env "$(cd "$1" && pwd)"
  [ -e "$WINEPREFIX/.calories-ready" ] && { calories_wine_fonts; return 0; }
  (
    # A lock, so that parallel runs do not both make the same prefix.
    flock 9
    [ -e "$WINEPREFIX/.calories-ready" ] && exit 0
    if calories_wineserver_pid "$WINEPREFIX" > /dev/null; then
      echo "$WINEPREFIX is half made and in use" >&2
      exit 1
    fi
    find "$WINEPREFIX" -mindepth 1 -maxdepth 1 ! -name .calories-lock -exec rm -rf {} +
    # wineboot fills syswow64 by running the 32-bit rundll32, through qemu.
    env -u DISPLAY /usr/lib/wine/wine64 wineboot -i > "$WINEPREFIX/wineboot.log" 2>&1
    # With no window manager on Xvfb, let Wine draw title bars and handle activation itself.
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >> "$WINEPREFIX/wineboot.log" 2>&1
    # Wait until every prefix process and the wineserver are gone, so the
    # registry is on disk and the next start sees the right DISPLAY.
    /usr/lib/wine/wineserver -w
    [ -e "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ] && touch "$WINEPREFIX/.calories-ready"
  ) 9> "$WINEPREFIX/.calories-lock" || { echo "prefix creation failed, see $WINEPREFIX/wineboot.log" >&2; return 1; }
  calories_wine_fonts
}

# calories_desktop_hold KEEPER READY: starts KEEPER, the desktop_keeper.exe
# of the build (tools/desktop_keeper says why), in the prefix of the
# environment (calories_wine_env) on DISPLAY, to hold the desktop open until
# it is ended, and waits, three minutes at most (under qemu the desktop
# process takes far longer than natively), until it makes the file READY
# to say the desktop is ready; then removes READY. Left alone, Wine closes
# a desktop a second after its last program, and a program that finds none
# starts the desktop process again and waits only ten seconds for it: on a
# busy machine it then has no window at all. Sets calories_keeper_pid.
# The keeper and Wine's own processes, which keep the files of the program
# that started them, hold none of the caller's (ctest would wait for them),
# and run in a session of their own, so that a Ctrl+C in the caller's
# terminal leaves them to the caller's stop.
calories_keeper_pid=""
calories_desktop_hold() {
  local keeper=$1 ready=$2
  (
    calories_close_inherited
    exec setsid /usr/lib/wine/wine "$keeper" hold "Z:${ready//\//\\}" < /dev/null > /dev/null 2>&1
  ) &
  calories_keeper_pid=$!
  # Ended by its caller's stop, not waited for: no word when it is.
  disown "$calories_keeper_pid"
  calories_wait_for 180 calories_desktop_said "$ready" || true
  [ -e "$ready" ] || return 1
  rm -f "$ready"
}

# calories_desktop_said READY: whether the keeper has said the desktop is
# ready, or has ended without saying so.
calories_desktop_said() {
  [ -e "$1" ] || ! kill -0 "$calories_keeper_pid" 2> /dev/null
}

# calories_end_marked NAME VALUE: ends the processes that carry the mark
# NAME=VALUE (calories_marked): its Wine programs as `wineserver -k` ends
# them, by SIGKILL at once (not every one of Wine's own ends on SIGTERM: a
# winedevice.exe waits on its driver), then the rest by SIGTERM, a
# wineserver among them, which saves the registry on it.
calories_end_marked() {
  local status=0
  calories_end_all -KILL 10 calories_marked_wine "$1" "$2" || status=1
  calories_end_all 10 calories_marked "$1" "$2" || status=1
  return "$status"
}

# calories_marked_wine NAME VALUE: those of them that are Wine programs:
# they run with a WINEPREFIX (calories_wine_env gives one), and are no
# wineserver.
calories_marked_wine() {
  local p comm
  for p in $(calories_marked "$1" "$2"); do
    read -r comm 2> /dev/null < "/proc/$p/comm" || continue
    [[ $comm != wineserver* ]] || continue
    if grep -qzE '^WINEPREFIX=' "/proc/$p/environ" 2> /dev/null; then echo "$p"; fi
  done
}

# calories_wine EXE [ARGS...]: run EXE (a Unix or Windows path) and return its
# exit code. The exit code is truncated to 8 bits, as for any Unix process.
calories_wine() {
  [ -n "${WINEPREFIX:-}" ] || { echo "call calories_wine_prefix first" >&2; return 2; }
  # The 32-bit loader runs through qemu via binfmt; a 64-bit exe is re-exec'd
  # into wine64 by Wine itself. CALORIES_WINE_TIMEOUT=SECONDS bounds the run.
  ${CALORIES_WINE_TIMEOUT:+timeout -k 10 "$CALORIES_WINE_TIMEOUT"} /usr/lib/wine/wine "$@"
}

# calories_wineserver_pid PREFIX: prints the PID of the wineserver running for
# PREFIX, if one is. It only looks: a server works in a folder named after
# its prefix's device and inode (server-DEV-INODE, in hex) and holds the lock
# there; a client passing through that folder holds none.
calories_wineserver_pid() {
  local name p dir
  [ -d "$1" ] || return 1
  name=server-$(stat -c %D "$1")-$(printf %x "$(stat -c %i "$1")")
  for p in /proc/[0-9]*; do
    dir=$(readlink "$p/cwd" 2> /dev/null) || continue
    [ "${dir##*/}" = "$name" ] || continue
    p=${p#/proc/}
    if awk -v pid="$p" '$2 == "POSIX" && $5 == pid { found = 1 } END { exit !found }' /proc/locks; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

# calories_wineserver_dir_remove PREFIX: once no server of PREFIX runs,
# removes the folder in /tmp where it kept its socket, which a server leaves
# behind when it ends. Debian's Wine names it in the prefix's file
# "wineserver" (/tmp/wine-XXXXXX, made anew under that name by the next
# server).
calories_wineserver_dir_remove() {
  local name=""
  [ -r "$1/wineserver" ] || return 0
  calories_wineserver_pid "$1" > /dev/null && return 0
  read -r name < "$1/wineserver" || true
  case $name in
    wine-*[!A-Za-z0-9]* | wine-) return 0 ;;
    wine-*) ;;
    *) return 0 ;;
  esac
  if [ -d "/tmp/$name" ] && [ -O "/tmp/$name" ]; then rm -rf "/tmp/$name"; fi
  return 0
}
