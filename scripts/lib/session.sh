# shellcheck shell=bash
# The X side of the Wine session that the tests and tools run in: a private
# Xvfb, and the state file (build/wine-session) that records the session's
# owner, display, Xvfb and watcher, written, read and locked here.

# shellcheck source=scripts/lib/paths.sh
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
# shellcheck source=scripts/lib/process.sh
source "$(dirname "${BASH_SOURCE[0]}")/process.sh"

# calories_xvfb_start WxHxD AUTHFILE: starts a private Xvfb that takes only
# clients with the cookie it writes into AUTHFILE (mode 600), as xvfb-run
# does: Xvfb listens on an abstract socket too, which no file mode guards.
# Sets xvfb_pid and xvfb_display. -displayfd picks a free display number and
# writes it once the server accepts clients, so a blocking read waits for
# readiness, with no sleep. The server takes every cookie of its file
# whatever display an entry names, so the cookie is written first, as an
# entry for any display; the clients' entry for the number is added once it
# is known. Xvfb's output goes nowhere: a test that starts it must be able
# to end while it runs on.
calories_xvfb_start() {
  local fifo n="" cookie
  xvfb_pid="" xvfb_display=""
  mkdir -p "$CALORIES_BUILD" && fifo=$(mktemp -u "$CALORIES_BUILD/xvfb-displayfd.XXXXXX") &&
    mkfifo "$fifo" || return 1
  cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  [ ${#cookie} -eq 32 ] || { rm -f "$fifo"; echo "no cookie for the X display" >&2; return 1; }
  # The Xauthority format: family FamilyWild (0xffff), no address, no display
  # number, the protocol's name, the 16 bytes of the cookie; each length in
  # two bytes, high byte first.
  (
    umask 077
    rm -f "$2" && printf '\377\377\0\0\0\0\0\022MIT-MAGIC-COOKIE-1\0\020' > "$2" &&
      printf "$(sed 's/../\\x&/g' <<< "$cookie")" >> "$2"
  ) || { rm -f "$fifo"; return 1; }
  Xvfb -displayfd 3 -auth "$2" -screen 0 "$1" -nolisten tcp 3> "$fifo" < /dev/null > /dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 30 n < "$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ] || ! xauth -q -f "$2" add ":$n" . "$cookie" 2> /dev/null; then
    kill "$xvfb_pid" 2> /dev/null || true
    xvfb_pid=""
    echo "Xvfb did not start" >&2
    return 1
  fi
  # shellcheck disable=SC2034 # for the caller
  xvfb_display=:$n
}

# The session read last (calories_session_read): its owner, Xvfb and
# watcher as calories_process_id gives them, and its display.
session_owner="" session_display="" session_xvfb="" session_watcher=""

# calories_session_claim OWNER: takes the session for OWNER, if no run has
# it: only one run creates the state file.
calories_session_claim() {
  (set -C && printf 'owner=%s\n' "$1" > "$CALORIES_SESSION_FILE") 2> /dev/null
}

# calories_session_lock: takes the lock on the state (build/wine-session.lock)
# for what decides on a session and acts on it: claiming it, and stopping
# it, which a run's own stop and its watcher may both be about to do, and a
# new run's claim may meanwhile make another run's. Held until
# calories_session_unlock or the end of the process; taken again by the
# same process, it is a no-op. Nothing long-lived may be started while it
# is held: it would hold the lock too.
session_lock_fd=""
calories_session_lock() {
  [ -z "$session_lock_fd" ] || return 0
  exec {session_lock_fd}> "$CALORIES_SESSION_FILE.lock" || return 1
  flock -w 60 "$session_lock_fd" && return 0
  echo "${CALORIES_SCRIPT##*/}: the Wine session's state stayed locked for a minute (build/wine-session.lock)" >&2
  calories_session_unlock
  return 1
}

calories_session_unlock() {
  [ -n "$session_lock_fd" ] || return 0
  exec {session_lock_fd}>&-
  session_lock_fd=""
}

# calories_session_write: records session_owner, session_display,
# session_xvfb and session_watcher, replacing the state file whole.
calories_session_write() {
  printf 'owner=%s\ndisplay=%s\nxvfb=%s\nwatcher=%s\n' "$session_owner" "$session_display" "$session_xvfb" "$session_watcher" > "$CALORIES_SESSION_FILE.new" &&
    mv -f "$CALORIES_SESSION_FILE.new" "$CALORIES_SESSION_FILE"
}

# calories_session_read [FILE]: reads a session's state (the session's
# state file, or a copy of it) into session_owner, session_display,
# session_xvfb and session_watcher.
calories_session_read() {
  local key value file=${1:-$CALORIES_SESSION_FILE}
  session_owner="" session_display="" session_xvfb="" session_watcher=""
  [ -r "$file" ] || return 1
  while IFS='=' read -r key value; do
    case $key in
      owner) session_owner=$value ;;
      display) session_display=$value ;;
      xvfb) session_xvfb=$value ;;
      watcher) session_watcher=$value ;;
    esac
  done < "$file"
  [ -n "$session_owner" ]
}

# calories_session_live: whether the session read last is up: its owner and
# its Xvfb run, and the display takes clients.
calories_session_live() {
  [ -n "$session_display" ] && [ -n "$session_xvfb" ] &&
    calories_alive "$session_owner" && calories_alive "$session_xvfb" &&
    [ -S "/tmp/.X11-unix/X${session_display#:}" ]
}
