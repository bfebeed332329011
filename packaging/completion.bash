# SPDX-License-Identifier: MIT
# bash completion of eck, eck-lint and eck-edit: their options, the values
# of the options that take a word from a list, and data files.

_eck_values() {  # option: the words it takes
  case $1 in
    --format) echo "text json gcc github sarif" ;;
    --encoding) echo "utf-8 shift-jis euc-jp locale" ;;
    --input-encoding) echo "shift-jis utf-8 auto" ;;
  esac
}

_eck_complete() {
  local program=${1##*/} cur=${COMP_WORDS[COMP_CWORD]} prev="" opt="" value
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()
  # An option's value after "=": bash parts "--format=gc" into "--format",
  # "=" and "gc" (or keeps it whole where "=" does not part words).
  if [ "$cur" = "=" ]; then
    opt=$prev cur=""
  elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -gt 1 ]; then
    opt=${COMP_WORDS[COMP_CWORD-2]}
  elif [[ $cur == --*=* ]]; then
    opt=${cur%%=*} value=${cur#*=}
    COMPREPLY=($(compgen -P "$opt=" -W "$(_eck_values "$opt")" -- "$value"))
    return
  elif [[ $prev == --* ]] && [ -n "$(_eck_values "$prev")" ]; then
    opt=$prev
  fi
  if [ -n "$opt" ]; then
    COMPREPLY=($(compgen -W "$(_eck_values "$opt")" -- "$cur"))
    return
  fi
  case $prev in
    -o|--output|--stdin-filename) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    -j|--jobs|--select|--ignore|--explain) return ;;
  esac
  if [[ $cur == -* ]]; then
    # The options are those the program's own help lists.
    local options
    options=$("$1" --help 2>/dev/null | grep -oE -- '--[a-z][a-z-]*=?' | sort -u)
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    # An option that takes a value is completed up to its "=".
    [ "${#COMPREPLY[@]}" -eq 1 ] && [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi
  case $program in
    eck-edit) COMPREPLY=($(compgen -f -- "$cur")) ;;
    *) COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[eE][dD][sS]' -- "$cur")) ;;
  esac
}
complete -F _eck_complete -o filenames eck eck-lint eck-edit
