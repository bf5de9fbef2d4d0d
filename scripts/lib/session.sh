# shellcheck shell=bash
# The X side of the Wine session that the tests and tools run in: a private
# Xvfb, and the state file (build/wine-session) that records the session's
# owner, display and Xvfb, written and read here. scripts/lib/wine-session
# brings the session up and down with it; wine-run, scripts/run and the
# scripts' own test read the state.

# shellcheck source=scripts/lib/paths.sh
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
# shellcheck source=scripts/lib/process.sh
source "$(dirname "${BASH_SOURCE[0]}")/process.sh"

# calories_xvfb_start [WxHxD]: starts a private Xvfb; sets xvfb_pid and
# xvfb_display. -displayfd picks a free display number and writes it once
# the server accepts clients, so a blocking read waits for readiness, with
# no sleep. Its output goes nowhere: a test that starts it must be able to
# end while it runs on.
calories_xvfb_start() {
  local fifo n=""
  xvfb_pid="" xvfb_display=""
  mkdir -p "$CALORIES_BUILD" && fifo=$(mktemp -u "$CALORIES_BUILD/xvfb-displayfd.XXXXXX") &&
    mkfifo "$fifo" || return 1
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp 3> "$fifo" < /dev/null > /dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 30 n < "$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ]; then
    kill "$xvfb_pid" 2> /dev/null || true
    xvfb_pid=""
    echo "Xvfb did not start" >&2
    return 1
  fi
  # shellcheck disable=SC2034 # for the caller
  xvfb_display=:$n
}

# The session read last (calories_session_read): its owner and Xvfb as
# calories_process_id gives them, and its display.
session_owner="" session_display="" session_xvfb=""

# calories_session_claim OWNER: takes the session for OWNER, if no run has
# it: only one run creates the state file.
calories_session_claim() {
  (set -C && printf 'owner=%s\n' "$1" > "$CALORIES_SESSION_FILE") 2> /dev/null
}

# calories_session_write: records session_owner, session_display and
# session_xvfb, replacing the state file whole.
calories_session_write() {
  printf 'owner=%s\ndisplay=%s\nxvfb=%s\n' "$session_owner" "$session_display" "$session_xvfb" > "$CALORIES_SESSION_FILE.new" &&
    mv -f "$CALORIES_SESSION_FILE.new" "$CALORIES_SESSION_FILE"
}

# calories_session_read [FILE]: reads a session's state (the session's
# state file, or a copy of it) into session_owner, session_display and
# session_xvfb.
calories_session_read() {
  local key value file=${1:-$CALORIES_SESSION_FILE}
  session_owner="" session_display="" session_xvfb=""
  [ -r "$file" ] || return 1
  while IFS='=' read -r key value; do
    case $key in
      owner) session_owner=$value ;;
      display) session_display=$value ;;
      xvfb) session_xvfb=$value ;;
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
