# shellcheck shell=bash
# Processes by identity rather than by name, so that the scripts end only
# what they started; and the one way they end a set of processes.

# calories_read_stat PID: reads /proc/PID/stat into calories_stat, the
# fields after the command name (which may hold spaces): [0] the state,
# [1] the parent, [3] the session, [19] the start time in clock ticks
# since boot. Fails for no such process.
calories_stat=()
calories_read_stat() {
  local stat
  read -r stat 2> /dev/null < "/proc/$1/stat" || return 1
  read -r -a calories_stat <<< "${stat##*) }"
}

# calories_process_id PID: the running process as "PID:START", which a
# reused PID does not match. Fails for no such process or a zombie.
calories_process_id() {
  calories_read_stat "$1" && [ "${calories_stat[0]}" != Z ] || return 1
  echo "$1:${calories_stat[19]}"
}

# calories_alive ID: whether the process ID (from calories_process_id) runs.
calories_alive() {
  [ "$(calories_process_id "${1%%:*}")" = "$1" ]
}

calories_gone() {
  ! calories_alive "$1"
}

# calories_running ID: ID's PID while that process runs: a lister for
# calories_end_all that ends one process by its identity.
calories_running() {
  if calories_alive "$1"; then echo "${1%%:*}"; fi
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
  local p
  for p in /proc/[0-9]*; do
    if calories_read_stat "${p#/proc/}"; then echo "${p#/proc/} ${calories_stat[1]}"; fi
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

# calories_end_all [-KILL] SECONDS LISTER [ARGS...]: ends the processes that
# LISTER ARGS prints (PIDs, separated by white space). The caller's LISTER
# says which are its own; it is asked anew every tenth of a second, so that
# a process started meanwhile is ended too. Each process gets one SIGTERM
# (with -KILL, SIGKILL at once), and after SECONDS those left get SIGKILL.
# Fails if some are still there 5 s after that.
calories_end_all() {
  local signal=TERM deadline pids p termed=" "
  if [ "$1" = -KILL ]; then signal=KILL; shift; fi
  deadline=$((SECONDS + $1))
  shift
  while pids=$("$@" || true) && [ -n "$pids" ] && [ "$SECONDS" -lt "$deadline" ]; do
    for p in $pids; do
      # Once for each process, known by its start time too.
      calories_read_stat "$p" || continue
      case $termed in *" $p:${calories_stat[19]} "*) continue ;; esac
      termed+="$p:${calories_stat[19]} "
      kill -"$signal" "$p" 2> /dev/null || true
    done
    sleep 0.1
  done
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill -KILL $pids 2> /dev/null || true
  calories_wait_for 5 calories_none_of "$@"
}

# calories_none_of LISTER [ARGS...]: whether LISTER ARGS prints nothing.
calories_none_of() {
  [ -z "$("$@")" ]
}

# calories_marked NAME VALUE: the processes whose environment holds
# NAME=VALUE, a mark that a run or a Wine session gives everything it starts
# (its descendants inherit it), so that it can end them by that mark alone,
# whatever they have become: daemons, children of init, in sessions of their
# own. A process that sets the mark after it started does not carry it: the
# environment read here is the one it started with.
calories_marked() {
  local f
  grep -lsxzF "$1=$2" /proc/[0-9]*/environ | while read -r f; do
    f=${f#/proc/}
    echo "${f%/environ}"
  done
}

# calories_close_inherited: closes in this shell what it inherited beyond the
# standard streams (ctest hands its tests a log file too, and a script its
# locks), but the script that bash reads: for a process that outlives the one
# that started it, and must hold nothing of it.
calories_close_inherited() {
  local fd
  for fd in "/proc/$BASHPID"/fd/*; do
    fd=${fd##*/}
    [ "$fd" -le 2 ] || [ "/proc/$BASHPID/fd/$fd" -ef "$0" ] || exec {fd}>&-
  done
}

# calories_tree PID: PID, while it runs, and every process under it.
calories_tree() {
  calories_descendants "$1"
  if calories_process_id "$1" > /dev/null; then echo "$1"; fi
}

# calories_end_tree PID: ends PID, a child of this shell, with every process
# under it, and reaps it.
calories_end_tree() {
  calories_end_all 10 calories_tree "$1" || true
  wait "$1" 2> /dev/null || true
}
