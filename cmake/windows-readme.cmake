# SPDX-License-Identifier: MIT
# The zip's read-me, from cmake/windows-readme.txt: as it is in a zip that
# holds eck.html, and without the page's entries where the zip has no page
# (a build without -DECK_WEB=ON), so that it describes only what is there.
#   cmake -DIN=windows-readme.txt -DOUT=README.txt -DWEB=ON|OFF -P windows-readme.cmake
file(READ ${IN} text)
if(NOT WEB)
  # The entry's first line and the lines of its text below it.
  string(REGEX REPLACE "  eck\\.html [^\n]*\n(                [^\n]*\n)*" "" text "${text}")
  string(REPLACE "三つのプログラムとページ:" "三つのプログラム:" text "${text}")
  string(REPLACE "The three programs and the page:" "The three programs:" text "${text}")
endif()
file(WRITE ${OUT} "${text}")
