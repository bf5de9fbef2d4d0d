# shellcheck shell=bash
# Processes by identity rather than by name, so that the scripts end only
# what they started. Sourced by scripts/wine-env.sh.

# calories_process_id PID: the running process as "PID:START" (START: when
# it started, in clock ticks since boot), which a reused PID does not
# match. Fails for no such process or a zombie.
calories_process_id() {
    local stat
    stat=$(cat "/proc/$1/stat" 2> /dev/null) || return 1
    # Fields after the command name, which may hold spaces: state first, start time 20th.
    stat=${stat##*) }
    # shellcheck disable=SC2086
    set -- "$1" $stat
    [ "$2" != Z ] || return 1
    echo "$1:${21}"
}

# calories_alive ID: whether the process ID (from calories_process_id) runs.
calories_alive() {
    [ "$(calories_process_id "${1%%:*}")" = "$1" ]
}

calories_gone() {
    ! calories_alive "$1"
}

# calories_wait_for SECONDS CMD...: waits until CMD succeeds, testing it
# every tenth of a second; fails if it still does not after SECONDS.
calories_wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# calories_descendants PID: the processes under PID (children, theirs...),
# read from /proc: a minimal system has no ps until its packages are in.
calories_descendants() {
    local p stat
    for p in /proc/[0-9]*; do
        read -r stat 2> /dev/null < "$p/stat" || continue
        # Fields after the command name, which may hold spaces: state, then the parent.
        stat=${stat##*) }
        stat=${stat#* }
        echo "${p#/proc/} ${stat%% *}"
    done | awk -v root="$1" '
        { parent[$1] = $2 }
        END {
            for (p in parent) {
                q = parent[p]
                while (q != root && (q in parent) && q > 1) q = parent[q]
                if (q == root) print p
            }
        }'
}

# calories_end_tree PID: ends PID, a child of this shell, with every process
# under it: SIGTERM, again to any that appear meanwhile, and after 10 s
# SIGKILL to what is left.
calories_end_tree() {
    local pids deadline=$((SECONDS + 10))
    while :; do
        pids=$(calories_descendants "$1")
        calories_process_id "$1" > /dev/null || [ -n "$pids" ] || break
        [ "$SECONDS" -lt "$deadline" ] || break
        # shellcheck disable=SC2086
        kill -TERM $pids "$1" 2> /dev/null || true
        sleep 0.1
    done
    # shellcheck disable=SC2086
    # shellcheck disable=SC2046
    kill -KILL $(calories_descendants "$1") "$1" 2> /dev/null || true
    wait "$1" 2> /dev/null || true
}

# calories_stage NAME: marks a stage of a run: start, build, up (a Wine
# session just brought up), session (a Wine program about to start in it).
# A seam for the test of interrupted runs: CALORIES_STAGE_HOOK, when set, is
# run with NAME as the stage begins.
calories_stage() {
    if [ -n "${CALORIES_STAGE_HOOK:-}" ]; then "$CALORIES_STAGE_HOOK" "$1" || true; fi
}
