# shellcheck shell=bash disable=SC2034 # its variables are for the files that source it
# Where the scripts keep things, worked out once: the repository, the build
# folder, the project's two Wine prefixes, the Wine session's state file and
# the cookie of its display, and the install log; and the name a script
# gives itself in its messages.

# With CDPATH set, cd would print the folder it found into the value.
CALORIES_ROOT=$(CDPATH='' cd -- "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Everything a run writes goes under build/, never /tmp.
CALORIES_BUILD=$CALORIES_ROOT/build
# The Wine session's prefix (the tests, scripts/measure, scripts/run
# --screenshot), and the one for the dialog that scripts/run shows on your
# display: apart, so that neither run ends or waits for the other. A
# prefix's wineserver serves one display only.
CALORIES_PREFIX=$CALORIES_BUILD/wine-prefix
# CALORIES_DISPLAY_PREFIX names another for the dialog, as a test does that
# must leave a dialog of yours alone.
CALORIES_DISPLAY_PREFIX=${CALORIES_DISPLAY_PREFIX:-$CALORIES_BUILD/wine-prefix-display}
CALORIES_SESSION_FILE=$CALORIES_BUILD/wine-session
CALORIES_SESSION_XAUTH=$CALORIES_BUILD/wine-session.xauth
CALORIES_APT_LOG=${CALORIES_APT_LOG:-$CALORIES_BUILD/apt.log}
# One the caller names is read from their folder: the scripts source this
# before they go to the repository's root.
case $CALORIES_APT_LOG in
  /*) ;;
  *) CALORIES_APT_LOG=$PWD/$CALORIES_APT_LOG ;;
esac
case $CALORIES_DISPLAY_PREFIX in
  /*) ;;
  *) CALORIES_DISPLAY_PREFIX=$PWD/$CALORIES_DISPLAY_PREFIX ;;
esac
case $0 in
  scripts/lib/* | */scripts/lib/*) CALORIES_SCRIPT=scripts/lib/${0##*/} ;;
  *) CALORIES_SCRIPT=scripts/${0##*/} ;;
esac

# calories_shown PATH: PATH as messages show it, relative to the repository.
calories_shown() {
  echo "${1#"$CALORIES_ROOT"/}"
}
