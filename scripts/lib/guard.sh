# shellcheck shell=bash
# What a script started, and stopping exactly that however it ends. The
# scripts source this and call calories_guard before they start anything.
# The EXIT trap acts only on what this run recorded:
#   CALORIES_CHILD          the child it is waiting for (calories_child), with
#                           every process under it
#   CALORIES_SESSION        set once a Wine session of this run's may be up;
#                           wine-session down then stops it if this run owns it
#   CALORIES_PREFIX_SERVER  set when this run started the wineserver of the
#                           project's prefix
#   CALORIES_TEMP           files of its own
# and never on anything named by the caller's environment.

# shellcheck source=scripts/lib/wine.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine.sh"

calories_guard() {
  CALORIES_CHILD=""
  CALORIES_SESSION=""
  CALORIES_PREFIX_SERVER=""
  CALORIES_TEMP=()
  trap calories_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  calories_forget_wine_env
  # Temporary files of what the run starts (compilers, ctest...) go under
  # build/, so none is left in /tmp. (Wine runs without TMPDIR: see
  # calories_wine_env.)
  CALORIES_TMPDIR=$CALORIES_BUILD/tmp
  mkdir -p "$CALORIES_TMPDIR"
  export TMPDIR=$CALORIES_TMPDIR
  calories_xdg_env
  # The owner of any Wine session this run brings up, ctest's fixture included.
  CALORIES_SESSION_OWNER=$(calories_process_id $$)
  export CALORIES_SESSION_OWNER
}

calories_cleanup() {
  local status=$?
  trap '' INT TERM HUP
  set +e
  [ -z "$CALORIES_CHILD" ] || calories_end_tree "$CALORIES_CHILD"
  [ -z "$CALORIES_SESSION" ] || "$CALORIES_ROOT/scripts/lib/wine-session" down
  [ -z "$CALORIES_PREFIX_SERVER" ] || calories_wineserver_stop "$CALORIES_PREFIX"
  [ ${#CALORIES_TEMP[@]} -eq 0 ] || rm -rf "${CALORIES_TEMP[@]}"
  rmdir "$CALORIES_TMPDIR" 2>/dev/null
  exit "$status"
}

# calories_child CMD...: runs CMD (a command or a function) as a child and
# waits for it. In the background, so that a signal to this script is
# handled at once and its trap can end CMD: a command in the foreground would
# hold the trap off until it ended by itself.
calories_child() {
  local status=0
  "$@" &
  CALORIES_CHILD=$!
  wait "$CALORIES_CHILD" || status=$?
  CALORIES_CHILD=""
  return "$status"
}
