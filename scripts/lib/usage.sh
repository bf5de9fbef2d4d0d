# shellcheck shell=bash
# A script's usage is its leading comment, printed with each @LIST@ of
# scripts/lib/packages.sh spelled out, so the lists stand in one place and
# the usage cannot drift from them; and a path the user typed is read from
# the folder they typed it in. The scripts in scripts/ source this first
# and read their options before they make or start anything: sourcing it
# makes nothing.
#   calories_help            the usage on stdout; exits 0
#   calories_misuse WHAT     WHAT and the usage on stderr; exits 2
#   calories_no_options ARG...   for a script that takes no argument
#   calories_user_path PATH  PATH from the caller's folder

# With CDPATH set, a script's cd to the repository would print the folder.
unset CDPATH
# shellcheck source=scripts/lib/paths.sh
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"

# Taken as this is sourced, before a script goes to the repository's root.
calories_caller_dir=$PWD
calories_self=$(realpath -- "$0")

calories_usage() {
  local line indent name words
  # Only lists are taken from it: sourcing it defines and installs nothing.
  # shellcheck source=scripts/lib/packages.sh
  source "$CALORIES_ROOT/scripts/lib/packages.sh"
  while IFS= read -r line; do
    while [[ $line =~ @([A-Z_]+)@ ]]; do
      # A misspelt name would be spelt out as nothing.
      if [[ ${BASH_REMATCH[1]} != *_PACKAGES ]] || ! declare -p "${BASH_REMATCH[1]}" 2> /dev/null | grep -q '^declare -a'; then
        echo "$CALORIES_SCRIPT: its usage names @${BASH_REMATCH[1]}@, which is no package list of scripts/lib/packages.sh" >&2
        exit 1
      fi
      name="${BASH_REMATCH[1]}[*]"
      line=${line/"@${BASH_REMATCH[1]}@"/${!name}}
    done
    if [ ${#line} -le 76 ]; then
      printf '%s\n' "$line"
    else
      # A spelt-out list is wrapped under its own indent.
      indent=${line%%[! ]*}
      words=${line#"$indent"}
      fold -s -w $((76 - ${#indent})) <<<"$words" | sed "s/ *\$//; s/^/$indent/"
    fi
  done < <(awk 'NR == 1 && /^#!/ { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$calories_self")
}

calories_help() {
  calories_usage
  exit 0
}

calories_misuse() {
  {
    echo "$CALORIES_SCRIPT: $1"
    calories_usage
  } >&2
  exit 2
}

calories_no_options() {
  [ $# -eq 0 ] && return 0
  case $1 in
    -h | --help) calories_help ;;
    -*) calories_misuse "unknown option: $1" ;;
    *) calories_misuse "takes no argument: $1" ;;
  esac
}

# calories_user_path PATH: PATH, or, relative, PATH in the caller's folder.
calories_user_path() {
  case $1 in
    /*) echo "$1" ;;
    *) echo "$calories_caller_dir/$1" ;;
  esac
}
