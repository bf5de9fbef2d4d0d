# shellcheck shell=bash
# Installing and building for the Windows side: what a script that builds
# the exe and runs it under Wine needs.
#   windows_setup [PKG...]   CMake, the cross toolchain and Wine (with PKG...)
#   windows_build PRESET [--quiet] [TARGET...]

# shellcheck source=scripts/lib/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

# calories_wine_starts: whether the 32-bit Wine loader starts.
calories_wine_starts() {
  /usr/lib/wine/wine --version > /dev/null 2>&1
}

# windows_setup [PKG...]: installs what is missing of PKG..., CMake, the
# cross toolchain and Wine, with one apt-get update. Root only for what is
# missing, and sudo asked for only then.
windows_setup() {
  local setup
  setup=$CALORIES_ROOT/scripts/lib/wine-setup
  if ! dpkg --print-foreign-architectures 2> /dev/null | grep -qx i386; then
    calories_can_install "Wine's 32-bit part, from the i386 architecture" || return 1
    as_root "$setup" arch || return 1
    # The new architecture's package lists are yet to come.
    CALORIES_APT_UPDATED=""
  fi
  ensure_packages "$@" "${WINDOWS_PACKAGES[@]}" "${WINE_PACKAGES[@]}" "${DISPLAY_PACKAGES[@]}" || return 1
  calories_wine_starts && return 0
  calories_can_install "qemu-i386 for Wine's 32-bit part" || return 1
  calories_apt_log_start || return 1
  as_root "$setup" qemu "$CALORIES_APT_LOG" "$CALORIES_SCRIPT" ${CALORIES_APT_UPDATED:+--apt-updated}
}

# windows_build PRESET [--quiet] [TARGET...]: configures and builds a
# Windows preset (all of it, or just the targets named). --quiet shows the
# build's output only when it fails.
windows_build() {
  local preset=$1 quiet="" out status=0
  shift
  if [ "${1:-}" = "--quiet" ]; then quiet=1; shift; fi
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  if [ -z "$quiet" ]; then
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" "${targets[@]}"
    return
  fi
  out=$({ cmake --preset "$preset" && cmake --build --preset "$preset" "${targets[@]}"; } 2>&1) || status=$?
  [ "$status" -eq 0 ] || printf '%s\n' "$out" >&2
  return "$status"
}
