# shellcheck shell=bash
# Run the 32-bit (i686) Windows build under Wine on this kind of machine.
# Meant to be sourced:
#   . scripts/wine-env.sh
#   calories_wine_ready || calories_wine_install  # the check needs no root; the install does
#   calories_wine_prefix build/wine-prefix  # the project's prefix, made on first use; exports WINEPREFIX...
#   calories_wine build/app.exe args...; echo "exit code $?"
#   calories_wineserver_stop build/wine-prefix  # ends its processes and its wineserver
# The tests and tools run in a Wine session on a private Xvfb instead:
# scripts/lib/wine-session brings it up and down, scripts/lib/wine-run runs
# a program in it.
#
# Why it can be unusual: some sandboxed kernels run no 32-bit x86 code at all.
# 32-bit ELFs fail with "Exec format error", and even a far jump to a 32-bit
# code segment (GDT 0x23 or an LDT one) faults, so wine64's own WoW64 mode
# dies at its first 32-bit instruction. There the 32-bit Wine (wine32:i386)
# runs under qemu-i386 user-mode emulation. qemu is registered with
# binfmt_misc, so every exec of a 32-bit ELF goes through it, including Wine
# exec'ing its 32-bit loader for child processes. The 64-bit parts
# (wineserver, services, explorer) run natively in a normal win64 prefix. On
# a kernel that runs 32-bit code, none of that is set up.

# shellcheck source=scripts/lib/process.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/process.sh"

# The scripts' own files (fifos, logs) go under build/, never /tmp.
CALORIES_BUILD_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build

CALORIES_QEMU=/usr/bin/qemu-i386
CALORIES_BINFMT=/proc/sys/fs/binfmt_misc

# What Wine here needs beside the cross toolchain: its 32-bit part (from the
# i386 architecture), its own fonts (Tahoma for the dialog font, Marlett for
# the caption buttons: only a recommendation of Wine's, so named here), a
# display server, and tools for screenshots (x11-apps: xwd; x11-utils:
# xwininfo; imagemagick: import).
CALORIES_WINE_PACKAGES=(wine wine64 wine32:i386 fonts-wine xvfb x11-apps x11-utils imagemagick)

# calories_wine_missing: prints what is still missing, one item a line, and
# nothing once the 32-bit Wine loader starts. Needs no root.
calories_wine_missing() {
    local p
    dpkg --print-foreign-architectures 2> /dev/null | grep -qx i386 || echo "the i386 architecture"
    for p in "${CALORIES_WINE_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q 'ok installed' || echo "package $p"
    done
    /usr/lib/wine/wine --version > /dev/null 2>&1 || echo "a 32-bit Wine loader that starts"
}

calories_wine_ready() {
    [ -z "$(calories_wine_missing)" ]
}

# calories_runs_i386 DIR: whether a 32-bit x86 ELF runs here (natively, or
# through a binfmt_misc entry): a 91-byte static program that only calls
# exit(0), written to DIR (not /tmp, which may be mounted noexec).
calories_runs_i386() {
    local probe status=0
    probe=$(mktemp "$1/.i386-probe.XXXXXX") || return 1
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5b\x00\x00\x00\x5b\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\x31\xdb\x31\xc0\x40\xcd\x80' > "$probe" &&
        chmod +x "$probe" && "$probe" 2> /dev/null || status=1
    rm -f "$probe"
    return $status
}

# calories_wine_install: installs what calories_wine_missing lists. Root;
# idempotent; a fresh Debian 12 or 13 is fine. Each system-wide step prints one line.
calories_wine_install() {
    local missing=() codename suite qv reg=0 e=$CALORIES_BINFMT/qemu-i386
    # shellcheck source=/dev/null
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386 || return 1
        echo "Added the i386 architecture to dpkg (Wine's 32-bit part comes from it)"
    fi
    mapfile -t missing < <(calories_wine_missing | sed -n 's/^package //p')
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o Dpkg::Use-Pty=0 "${missing[@]}"; } || return 1
    fi
    /usr/lib/wine/wine --version > /dev/null 2>&1 && return 0
    # What follows is for a kernel that runs no 32-bit x86 code. Where one
    # runs (and no binfmt entry of ours is in the way), the loader fails for
    # another reason, which qemu would not mend.
    if [ ! -e "$e" ] && calories_runs_i386 "$PWD"; then
        echo "the 32-bit Wine loader does not start, though this kernel runs 32-bit programs" >&2
        return 1
    fi
    # qemu 7.2 (bookworm) breaks Wine: with its reserved guest address space,
    # mmap(MAP_FIXED_NOREPLACE) ignores the hint, so Wine cannot place
    # KUSER_SHARED_DATA ("failed to map the shared user data: c0000018").
    # 10.0.2 from bookworm-backports works (tested); backports serves only
    # qemu. Debian 13 (trixie) ships qemu 10 itself.
    # (|| true: no qemu yet is the usual case, and callers may run with pipefail and -e.)
    qv=$("$CALORIES_QEMU" --version 2> /dev/null | sed -n 's/.*version \([0-9]*\)\..*/\1/p' || true)
    if [ "${qv:-0}" -lt 8 ]; then
        suite=$codename
        if [ "$codename" = bookworm ]; then
            suite=bookworm-backports
            if ! grep -rqs "$suite" /etc/apt/sources.list /etc/apt/sources.list.d/; then
                printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
                    "$suite" > /etc/apt/sources.list.d/calories-backports.sources || return 1
                echo "Added $suite to the apt sources (only qemu comes from there: bookworm's cannot start Wine)"
            fi
        fi
        # qemu-user recommends qemu-user-binfmt, which pins its exact version:
        # take both from one suite, or apt may mix them.
        echo "Installing: qemu-user qemu-user-binfmt (from $suite)"
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o Dpkg::Use-Pty=0 \
            "qemu-user/$suite" "qemu-user-binfmt/$suite"; } || return 1
        reg=1 # an entry made with 'F' (below) keeps running the old binary: redo it
    fi
    # Let the kernel hand every i386 ELF to qemu-i386 (binfmt_misc). Debian's
    # qemu-user-binfmt leaves i386 out on amd64 hosts, so the entry is written
    # here. 'F' opens the interpreter now, so the entry also works in chroots
    # and other mount namespaces.
    [ -e "$e" ] && grep -qx "interpreter $CALORIES_QEMU" "$e" || reg=1
    if [ $reg = 1 ]; then
        mountpoint -q "$CALORIES_BINFMT" || mount -t binfmt_misc binfmt_misc "$CALORIES_BINFMT" || return 1
        if [ -e "$e" ]; then echo -1 > "$e"; fi
        printf ':qemu-i386:M::%s:%s:%s:F' \
            '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' \
            '\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' \
            "$CALORIES_QEMU" > "$CALORIES_BINFMT/register" || return 1
        echo "Registered qemu-i386 with binfmt_misc: this kernel runs no 32-bit x86 code, so qemu runs Wine's 32-bit part"
    fi
    /usr/lib/wine/wine --version > /dev/null || { echo "the 32-bit wine loader still does not start" >&2; return 1; }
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
    export XDG_CACHE_HOME=$CALORIES_BUILD_DIR/xdg/cache
    export XDG_CONFIG_HOME=$CALORIES_BUILD_DIR/xdg/config
    export XDG_DATA_HOME=$CALORIES_BUILD_DIR/xdg/data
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
    # when TMPDIR is set at all. The folder goes when the server is stopped
    # (calories_wineserver_stop).
    unset TMPDIR
    # mscoree/mshtml off: no Mono/Gecko install attempts (no network, and slow).
    # winedbg off: a crash would start winedbg, and under qemu it hangs. With
    # it off, the crashed process exits with the exception code's low byte.
    # winemenubuilder off: it writes menu entries into the user's home.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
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

# calories_wineserver_stop PREFIX: ends every process of PREFIX and its
# wineserver, waits until the server is gone, and removes the server's
# folder in /tmp. The prefix is always named here: no WINEPREFIX of the
# caller's can point the kill elsewhere.
calories_wineserver_stop() {
    local pid id
    if pid=$(calories_wineserver_pid "$1") && id=$(calories_process_id "$pid"); then
        env -u WINESERVER -u TMPDIR WINEPREFIX="$1" /usr/lib/wine/wineserver -k 2> /dev/null || true
        env -u WINESERVER -u TMPDIR WINEPREFIX="$1" /usr/lib/wine/wineserver -w 2> /dev/null || true
        calories_wait_for 10 calories_gone "$id" || return 1
    fi
    calories_wineserver_dir_remove "$1"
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

# calories_xvfb_start [WxHxD]: starts a private Xvfb; sets CALORIES_XVFB_PID
# and CALORIES_XVFB_DISPLAY. -displayfd picks a free display number and
# writes it once the server accepts clients, so a blocking read waits for
# readiness, with no sleep. Its output goes nowhere: a test that starts it
# must be able to end while it runs on.
calories_xvfb_start() {
    local fifo n=""
    CALORIES_XVFB_PID=""
    CALORIES_XVFB_DISPLAY=""
    mkdir -p "$CALORIES_BUILD_DIR" && fifo=$(mktemp -u "$CALORIES_BUILD_DIR/xvfb-displayfd.XXXXXX") &&
        mkfifo "$fifo" || return 1
    Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp 3> "$fifo" < /dev/null > /dev/null 2>&1 &
    CALORIES_XVFB_PID=$!
    read -r -t 30 n < "$fifo" || true
    rm -f "$fifo"
    if [ -z "$n" ]; then
        kill "$CALORIES_XVFB_PID" 2> /dev/null
        CALORIES_XVFB_PID=""
        echo "Xvfb did not start" >&2
        return 1
    fi
    CALORIES_XVFB_DISPLAY=:$n
}

# calories_session_read FILE: reads a Wine session's state (written by
# scripts/lib/wine-session) into session_owner, session_display and
# session_xvfb (processes as calories_process_id gives them).
session_owner="" session_display="" session_xvfb=""
calories_session_read() {
    local key value
    session_owner="" session_display="" session_xvfb=""
    [ -r "$1" ] || return 1
    while IFS='=' read -r key value; do
        case $key in
            owner) session_owner=$value ;;
            display) session_display=$value ;;
            xvfb) session_xvfb=$value ;;
        esac
    done < "$1"
    [ -n "$session_owner" ]
}

# calories_session_live: whether the session read last is up: its owner and
# its Xvfb run, and the display takes clients.
calories_session_live() {
    [ -n "$session_display" ] && [ -n "$session_xvfb" ] &&
        calories_alive "$session_owner" && calories_alive "$session_xvfb" &&
        [ -S "/tmp/.X11-unix/X${session_display#:}" ]
}
