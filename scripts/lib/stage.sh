# shellcheck shell=bash
# The seam through which the scripts' own test interrupts a run at a given
# stage (tests/scripts/interrupt_at).

# calories_stage NAME: marks a stage of a run: start, build, up (a Wine
# session just brought up), session (a Wine program about to start in it).
# CALORIES_STAGE_HOOK, when set, is run with NAME as the stage begins.
calories_stage() {
  if [ -n "${CALORIES_STAGE_HOOK:-}" ]; then "$CALORIES_STAGE_HOOK" "$1" || true; fi
}
