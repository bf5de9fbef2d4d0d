# shellcheck shell=bash
# What a script started, and stopping exactly that however it ends. The
# scripts source this and call calories_guard before they start anything.
# Everything the run starts carries its mark, CALORIES_RUN=<the script's
# PID:START>, in its environment. The EXIT trap acts only on what this run
# recorded or marked:
#   CALORIES_CHILD          the child it is waiting for (calories_child), with
#                           every process under it
#   CALORIES_SESSION        set once a Wine session of this run's may be up;
#                           wine-session down then stops it if this run owns it
#   the marked processes    what is left of the run's (Wine programs of a
#                           prefix it used, a process that left the child's
#                           tree); and, with CALORIES_RUN_PREFIX set to a
#                           prefix, that prefix's server folder in /tmp once
#                           they have gone
#   CALORIES_TEMP           files of its own
# and never on anything named by the caller's environment. Should the script
# be killed outright (SIGKILL), its watcher (scripts/lib/run-watch) ends the
# marked processes, and the Wine session's own watcher stops the session.

# shellcheck source=scripts/lib/wine.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine.sh"

calories_guard() {
  CALORIES_CHILD=""
  CALORIES_SESSION=""
  CALORIES_RUN_PREFIX=""
  CALORIES_TEMP=()
  calories_run_watcher=""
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
  CALORIES_RUN=$(calories_process_id $$)
  # The owner of any Wine session this run brings up, ctest's fixture included.
  CALORIES_SESSION_OWNER=$CALORIES_RUN
  export CALORIES_SESSION_OWNER
  env -u CALORIES_RUN setsid "$CALORIES_ROOT/scripts/lib/run-watch" "$CALORIES_RUN" \
    < /dev/null > /dev/null 2>&1 &
  calories_run_watcher=$(calories_process_id $!) || true
  # Marked from here on: the watcher above is not.
  export CALORIES_RUN
}

calories_cleanup() {
  local status=$? run=${CALORIES_RUN:-}
  trap '' INT TERM HUP
  set +e
  # What this starts carries no mark: it would be ended with the rest.
  unset CALORIES_RUN
  [ -z "$CALORIES_CHILD" ] || calories_end_tree "$CALORIES_CHILD"
  [ -z "$CALORIES_SESSION" ] || "$CALORIES_ROOT/scripts/lib/wine-session" down
  [ -z "$run" ] || calories_end_marked CALORIES_RUN "$run"
  [ -z "$CALORIES_RUN_PREFIX" ] || calories_wineserver_dir_remove "$CALORIES_RUN_PREFIX"
  [ -z "$calories_run_watcher" ] || calories_end_all 10 calories_running "$calories_run_watcher"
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
