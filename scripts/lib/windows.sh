# shellcheck shell=bash
# Sourced by the scripts that build the exe and run it under Wine.
# Needs scripts/lib/packages.sh and scripts/wine-env.sh sourced first.
# Wine itself runs in the project's prefix: in a session on a private
# display (scripts/lib/wine-session) for the tests and tools, on the
# developer's display for scripts/run.

# Installs CMake, the cross toolchain and Wine when something is missing.
# Only the install needs root, so sudo is asked for only then.
windows_setup() {
  local missing
  ensure_packages "${WINDOWS_PACKAGES[@]}" || return 1
  calories_wine_ready && return 0
  missing=$(calories_wine_missing | paste -sd, - | sed 's/,/, /g')
  calories_can_install "$missing (for Wine)" || return 1
  echo "Wine needs: $missing"
  as_root bash -c '. scripts/wine-env.sh && calories_wine_install'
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
