# shellcheck shell=bash disable=SC2034 # its variables are for the files that source it
# Every Debian package the scripts install, and the one installer. Sourcing
# it defines the lists and functions and does nothing else.
#   ensure_packages PKG...   installs those not installed yet
#   calories_install PKG...  installs them (NAME/SUITE takes one from SUITE)
# The names exist on Debian 12 and 13 alike (unversioned where Debian has
# them), so one list serves both releases. Each package names what of it a
# script or test runs or reads.
#
# The rule on recommends: they are left out (--no-install-recommends), but
# for Wine's own packages (WINE_PACKAGES). Wine's X libraries, Mesa and
# fonts come in only as Wine's recommendations, and Wine loads them at run
# time: without them the dialog would draw differently or not at all.
# Everything else names what it needs (qemu's one recommendation,
# qemu-user-binfmt, is in QEMU_PACKAGES; xvfb's, xauth, in DISPLAY_PACKAGES).

# shellcheck source=scripts/lib/paths.sh
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"

# Building the 32-bit exe: CMake and Ninja (cmake, ninja), and the cross
# toolchain (i686-w64-mingw32-g++-posix, windres, and the mingw-w64 headers
# and libraries).
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-i686 mingw-w64-i686-dev)

# Running it: Wine (/usr/lib/wine/wine, wine64, wineserver) with its 32-bit
# part, from the i386 architecture. With their recommends (the rule above).
WINE_PACKAGES=(wine wine64 wine32:i386)

# Beside Wine: its own fonts (/usr/share/wine/fonts: Tahoma for the dialog
# font, Marlett for the caption buttons; only a recommendation of Wine's,
# so named here), the private display (Xvfb) and its cookie (xauth), and the
# screenshot's tools (x11-utils: xwininfo, and xdpyinfo for the scripts'
# own test of the cookie; imagemagick: import).
DISPLAY_PACKAGES=(fonts-wine xvfb xauth x11-utils imagemagick)

# On a kernel that runs no 32-bit x86 code, qemu runs Wine's 32-bit part
# (scripts/lib/wine-setup: qemu-i386 and its binfmt_misc entry).
# qemu-user recommends qemu-user-binfmt, which pins its exact version: both
# are taken from one suite.
QEMU_PACKAGES=(qemu-user qemu-user-binfmt)

# What the native build, tests, fuzzing and benchmarks need beside the
# Windows side: gcc (g++), clang with its sanitizer and libFuzzer runtimes
# (clang++, libclang-rt-dev), llvm's symbolizer (llvm-symbolizer, for the
# sanitizers' reports), GoogleTest (also built from source for the Windows
# tests: libgtest-dev) and Benchmark (libbenchmark-dev); lld, with llvm's
# llvm-windres, for the exe's second build, by clang; Python 3 (python3),
# which the native tests run to make the decimal corpus and the icon again,
# and the scripts' own test to hold apt's lock; and git, with which the
# scripts' own tests copy the tree they try scripts in.
TEST_PACKAGES=(g++ clang libclang-rt-dev llvm lld libgtest-dev libbenchmark-dev python3 git)

# The release workflow: the exe, its image test built natively with
# GoogleTest (g++, libgtest-dev), the ZIP (zip), and git for the commit it
# records.
RELEASE_PACKAGES=("${WINDOWS_PACKAGES[@]}" g++ libgtest-dev zip git)

# scripts/fresh-machine builds its systems with it (mmdebstrap).
FRESH_MACHINE_PACKAGES=(mmdebstrap)

SUPPORTED_RELEASES="Debian 12 (bookworm) and 13 (trixie)"

# Set once apt-get update has run in this run: it runs again only after a
# source or an architecture was added (which unsets this).
CALORIES_APT_UPDATED=${CALORIES_APT_UPDATED:-}
calories_apt_log_started=""

# calories_can_install WHAT: whether this system can install WHAT (a
# description for the message): Debian's package tools, and root or sudo.
# Otherwise says, in one line, what is needed.
calories_can_install() {
  if ! command -v dpkg-query > /dev/null || ! command -v apt-get > /dev/null; then
    echo "$CALORIES_SCRIPT: needs $1, installed with Debian's apt-get and dpkg, which this system lacks (supported: $SUPPORTED_RELEASES)" >&2
    return 1
  fi
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo > /dev/null; then
    echo "$CALORIES_SCRIPT: needs $1, and installing takes root: run it as root, or install sudo and give this user sudo rights" >&2
    return 1
  fi
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# calories_missing_packages PKG...: prints those not installed, one a line.
calories_missing_packages() {
  local pkg
  command -v dpkg-query > /dev/null || { printf '%s\n' "$@"; return 0; }
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2> /dev/null | grep -q 'install ok installed' || echo "$pkg"
  done
}

# calories_apt_log_start: starts this run's install log anew, once. It is
# made by the user's shell, so it stays the user's when apt-get runs by
# sudo, and scripts/lib/wine-setup, run as root, adds to it.
calories_apt_log_start() {
  [ -z "$calories_apt_log_started" ] || return 0
  mkdir -p "$(dirname "$CALORIES_APT_LOG")" && : > "$CALORIES_APT_LOG" || return 1
  calories_apt_log_started=1
}

# calories_apt_lock_holder: the process that holds one of the package
# system's locks (dpkg's, and apt's on its lists and its archive cache), as
# "PID (NAME)"; fails if none is held. apt and dpkg take POSIX locks, which
# /proc/locks lists by device and inode; it and the lock files can be read
# without root.
calories_apt_lock_holder() {
  local status="" lists="" archives="" f dev ino key pid name
  eval "$(apt-config shell status Dir::State::status/f lists Dir::State::lists/d \
    archives Dir::Cache::archives/d 2> /dev/null)" || true
  for f in "${status%/*}/lock-frontend" "${status%/*}/lock" "${lists%/}/lock" "${archives%/}/lock"; do
    [ "$f" != /lock ] && [ -e "$f" ] || continue
    read -r dev ino < <(stat -c '%d %i' "$f") || continue
    # As the kernel prints a device there: major and minor in hex.
    key=$(printf '%02x:%02x:%s' $((((dev >> 8) & 0xfff) | ((dev >> 32) & ~0xfff))) \
      $(((dev & 0xff) | ((dev >> 12) & ~0xff))) "$ino")
    pid=$(awk -v key="$key" '$2 != "->" && $6 == key { print $5; exit }' /proc/locks)
    [ -n "$pid" ] || continue
    read -r name 2> /dev/null < "/proc/$pid/comm" || name="gone"
    echo "$pid ($name)"
    return 0
  done
  return 1
}

# How long an install waits for another program (apt, an update or the
# daily upgrade that a freshly booted Debian runs) to let go of the
# package system's lock: seconds, 600 unless CALORIES_APT_LOCK_WAIT says.
calories_apt_lock_wait=${CALORIES_APT_LOCK_WAIT:-600}

# calories_apt_wait_for_lock: waits, bounded, until no program holds the
# package system's lock, saying once who holds it; sets calories_apt_lock_left
# to what is left of the bound. apt-get update does not wait for its lists'
# lock, so this waits for it; for dpkg's lock, should another program take
# it meanwhile, apt-get itself waits out the rest (DPkg::Lock::Timeout).
calories_apt_lock_left=0
calories_apt_wait_for_lock() {
  local holder deadline=$((SECONDS + calories_apt_lock_wait)) said=""
  while holder=$(calories_apt_lock_holder) && [ "$SECONDS" -lt "$deadline" ]; do
    if [ -z "$said" ]; then
      echo "$CALORIES_SCRIPT: waiting for the package system's lock, held by process $holder, for ${calories_apt_lock_wait} s at most"
      said=1
    fi
    sleep 1
  done
  calories_apt_lock_left=$((deadline > SECONDS ? deadline - SECONDS : 0))
}

# calories_apt ARGS...: apt-get ARGS as root, its output added to the log.
# calories_apt_status keeps its exit status: 1 where sudo refused, 100
# where apt-get failed.
calories_apt_status=0
calories_apt() {
  calories_apt_log_start || return 1
  calories_apt_wait_for_lock
  echo "# apt-get $*" >> "$CALORIES_APT_LOG"
  calories_apt_status=0
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -o Dpkg::Use-Pty=0 \
    -o DPkg::Lock::Timeout="$calories_apt_lock_left" "$@" >> "$CALORIES_APT_LOG" 2>&1 || calories_apt_status=$?
  return "$calories_apt_status"
}

# calories_keeps_recommends PKG: whether PKG is installed with its
# recommendations (the rule at the top).
calories_keeps_recommends() {
  local p
  for p in "${WINE_PACKAGES[@]}"; do
    [ "${1%%/*}" != "$p" ] || return 0
  done
  return 1
}

calories_install() {
  local pkg plain=() kept=()
  for pkg in "$@"; do
    if calories_keeps_recommends "$pkg"; then kept+=("$pkg"); else plain+=("$pkg"); fi
  done
  echo "Installing: $* (apt's output: $(calories_shown "$CALORIES_APT_LOG"))"
  if { [ -n "$CALORIES_APT_UPDATED" ] || { calories_apt update && CALORIES_APT_UPDATED=1; }; } &&
    { [ ${#plain[@]} -eq 0 ] || calories_apt install -y --no-install-recommends "${plain[@]}"; } &&
    { [ ${#kept[@]} -eq 0 ] || calories_apt install -y "${kept[@]}"; }; then
    return 0
  fi
  calories_apt_failure "$@" >&2
  return 1
}

ensure_packages() {
  local missing=()
  mapfile -t missing < <(calories_missing_packages "$@")
  [ ${#missing[@]} -gt 0 ] || return 0
  calories_can_install "the packages ${missing[*]}" || return 1
  calories_install "${missing[@]}"
}

# calories_apt_failure PKG...: the one line that says why apt could not
# install PKG..., read from the log: the packages apt names, why, this
# system and the supported ones, and where apt's own words are. The reason
# comes from the command that failed (the log's last part), and so do the
# packages named when apt names none: what an earlier install put in is not
# named. A package that cannot be found counts as the network's fault only
# when the last update fetched nothing at all; where it reached some
# sources and not others, the package is simply not there, and the sources
# it could not reach are named beside.
calories_apt_failure() {
  local log=$CALORIES_APT_LOG last="" update="" why named="" asked="" refusal system="" holder unreached=""
  local fetch='Failed to fetch|Unable to fetch|Some index files failed to download'
  local absent="Unable to locate package|has no installation candidate|Release '.*' for '.*' was not found"
  # sudo's own refusals. Not every "sudo:" line is one: sudo warns, where
  # the machine's name does not resolve for one, and runs apt-get all the
  # same. A refusal ends sudo with status 1; apt-get fails with 100.
  local refused='a password is required|is not in the sudoers file|is not allowed to execute|a terminal is required|no tty present|incorrect password attempt'
  last=$(awk '/^# apt-get / { part = "" } { part = part $0 "\n" } END { printf "%s", part }' "$log" 2> /dev/null) || true
  update=$(awk '/^# apt-get / { keep = / update( |$)/; if (keep) part = "" } keep { part = part $0 "\n" }
    END { printf "%s", part }' "$log" 2> /dev/null) || true
  asked=$(sed -n '1s/^# apt-get install //p' <<< "$last" | tr ' ' '\n' | grep -v -e '^-' -e '^$' | paste -sd' ' -) || true
  if [ "$calories_apt_status" -eq 1 ] && refusal=$(grep -m1 -E "$refused" <<< "$last"); then
    why="sudo did not run apt-get ($refusal)"
  elif grep -qE 'are you root\?|Could not open lock file .*Permission denied' <<< "$last"; then
    # Its lock messages say this too: told apart first.
    why="apt-get had no permission to use the package system (it did not run as root)"
  elif grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock directory' <<< "$last"; then
    holder=$(calories_apt_lock_holder) || holder=""
    why="another program holds the package system's lock${holder:+ (process $holder)}; try again when it ends"
  elif grep -qE "Temporary failure resolving|Could not resolve|Could not connect|Network is unreachable|$fetch" <<< "$last" ||
    { grep -qE "$absent" <<< "$last" && grep -qE "$fetch" <<< "$update" && ! grep -qE '^(Hit|Get):' <<< "$update"; }; then
    why="Debian's archive cannot be reached (no network?)"
  elif grep -qE 'unmet dependencies|Unsatisfied dependencies|Unable to correct problems|Unable to satisfy dependencies' <<< "$last"; then
    # " PKG : Depends: ..." names each package whose dependencies fail.
    named=$(sed -n 's/^ \([^ ]\{1,\}\) : .*Depends: .*/\1/p' <<< "$last" | sort -u | paste -sd' ' -)
    why="their dependencies cannot be met from this Debian's archive"
  elif grep -qE "$absent" <<< "$last"; then
    # In apt's order, which is the command's.
    named=$(sed -n -E "s/^(E|Error): (Unable to locate package (.*)|Package '(.*)' has no installation candidate|Release '.*' for '(.*)' was not found)\$/\\3\\4\\5/p" <<< "$last" |
      awk '!seen[$0]++' | paste -sd' ' -)
    why="not in this Debian's archive"
    # "Err:N URI SUITE ..." names each source the update could not reach.
    unreached=$(sed -n -E 's/^Err:[0-9]+ ([^ ]+) .*/\1/p' <<< "$update" | grep -v '^file:' | awk '!seen[$0]++' | paste -sd' ' -) || true
    [ -z "$unreached" ] || why+=", or in a source that apt could not reach ($unreached)"
  else
    why="apt-get failed"
  fi
  # shellcheck source=/dev/null
  system=$(. /etc/os-release 2> /dev/null && echo "${PRETTY_NAME:-}") || true
  echo "$CALORIES_SCRIPT: cannot install ${named:-${asked:-$*}}: $why (this system: ${system:-unknown}; supported: $SUPPORTED_RELEASES); apt's output: $(calories_shown "$log")"
}
