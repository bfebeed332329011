#compdef eck eck-lint eck-edit
# SPDX-License-Identifier: MIT
# zsh completion of eck, eck-lint and eck-edit: their options, the values
# of the options that take a word from a list, and data files.

case $service in
  eck-lint)
    _arguments -s -S \
      '--format=[report format]:format:(text json gcc github sarif)' \
      '(-o --output)'{-o+,--output=}'[write the report to FILE]:file:_files' \
      '--encoding=[character set of text and gcc output]:encoding:(utf-8 shift-jis euc-jp locale)' \
      '--input-encoding=[character set of standard input]:encoding:(shift-jis utf-8 auto)' \
      '--all[every pass on every record]' \
      '--fix[mend the findings that have exactly one right mend]' \
      '--diff[print those mends as a unified diff, write nothing]' \
      '(- *)--explain=[what a finding code judges and how to mend it]:code:' \
      '(- *)--lsp[serve the language server protocol on the standard streams]' \
      '(-r --recursive)'{-r,--recursive}'[check the data files in subdirectories too]' \
      '--stdin-filename=[the name standard input has in the report]:name:_files' \
      '--strict[warnings count as errors for the exit status]' \
      '*--select=[report only the findings of these codes]:codes:' \
      '*--ignore=[report none of the findings of these codes]:codes:' \
      '(-q --quiet)'{-q,--quiet}'[print only the summary lines]' \
      '--no-log[write no error log]' \
      '(-j --jobs)'{-j+,--jobs=}'[check N files at a time]:number:' \
      '(- *)'{-h,--help}'[show the help and exit]' \
      '(- *)--version[show the version and exit]' \
      '*:data file or directory:_files -g "*.(#i)eds(-.)"'
    ;;
  eck)
    _arguments \
      '(- *)'{-h,--help}'[show the help and exit]' \
      '(- *)--version[show the version and exit]' \
      ':data file:_files -g "*.(#i)eds(-.)"'
    ;;
  eck-edit)
    _arguments \
      '(- *)'{-h,--help}'[show the help and exit]' \
      '(- *)--version[show the version and exit]' \
      '*:file:_files'
    ;;
esac
