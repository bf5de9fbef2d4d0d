# shellcheck shell=bash
# Installs Debian packages that are missing; sourced by the scripts.
# Uses sudo when not root, and only when something is missing.
#   ensure_packages PKG...
# The names exist on Debian 12 and 13 alike (unversioned where Debian has
# them), so one list serves both releases.

# The script's name, for the one line that says what it cannot do.
CALORIES_SCRIPT=${CALORIES_SCRIPT:-scripts/${0##*/}}

# calories_can_install WHAT: whether this system can install WHAT (a
# description for the message): Debian's package tools, and root or sudo.
# Otherwise says, in one line, what is needed.
calories_can_install() {
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "$CALORIES_SCRIPT: needs $1, installed with Debian's apt-get and dpkg, which this system lacks (supported: Debian 12 and 13)" >&2
    return 1
  fi
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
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
  command -v dpkg-query >/dev/null || { printf '%s\n' "$@"; return 0; }
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
  done
}

ensure_packages() {
  local missing=()
  mapfile -t missing < <(calories_missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  calories_can_install "the packages ${missing[*]}" || return 1
  echo "Installing: ${missing[*]}"
  if [ -z "${CALORIES_APT_UPDATED:-}" ]; then
    as_root apt-get update -q || return 1
    CALORIES_APT_UPDATED=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Building the 32-bit exe: CMake and Ninja, and the cross toolchain (Wine
# comes with scripts/wine-env.sh).
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-i686 mingw-w64-i686-dev)

# What the native build, tests, fuzzing and benchmarks need beside that:
# gcc, clang with its sanitizer and libFuzzer runtimes, llvm's symbolizer,
# GoogleTest (also built from source for the Windows tests) and Benchmark;
# and lld, with llvm's llvm-windres, for the exe's second build, by clang.
TEST_PACKAGES=(g++ clang libclang-rt-dev llvm lld libgtest-dev libbenchmark-dev)

# The release workflow: the exe, its image test built natively with
# GoogleTest, the ZIP, and git for the commit it records.
RELEASE_PACKAGES=("${WINDOWS_PACKAGES[@]}" g++ libgtest-dev zip git)
