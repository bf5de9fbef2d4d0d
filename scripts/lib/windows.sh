# shellcheck shell=bash
# Sourced by the scripts that build the exe and run it under Wine.
# Needs scripts/lib/packages.sh and scripts/wine-env.sh sourced first.
# Wine itself runs in the project's prefix: in a session on a private
# display (scripts/lib/wine-session) for the tests and tools, on the
# developer's display for scripts/run.

# Installs the cross toolchain and Wine when something is missing. Only the
# install needs root, so sudo is asked for only then.
windows_setup() {
  ensure_packages "${WINDOWS_PACKAGES[@]}"
  calories_wine_ready && return 0
  echo "Wine needs: $(calories_wine_missing | paste -sd, - | sed 's/,/, /g')"
  as_root bash -c '. scripts/wine-env.sh && calories_wine_install'
}

# windows_build [--quiet] [TARGET...]: builds the Windows preset (all of the
# test build, or just the targets named). --quiet shows the build's output
# only when it fails.
windows_build() {
  local quiet="" out status=0
  if [ "${1:-}" = "--quiet" ]; then quiet=1; shift; fi
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  if [ -z "$quiet" ]; then
    cmake --preset windows >/dev/null && cmake --build --preset windows "${targets[@]}"
    return
  fi
  out=$({ cmake --preset windows && cmake --build --preset windows "${targets[@]}"; } 2>&1) || status=$?
  [ "$status" -eq 0 ] || printf '%s\n' "$out" >&2
  return "$status"
}
