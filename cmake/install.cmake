# SPDX-License-Identifier: MIT
# What cmake --install puts beside the programs and their manual pages: the
# README, the licence and the examples under share/doc/eck, and the shell
# completions of the three programs.
include(GNUInstallDirs)

set(ECK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/eck CACHE STRING "Where the README, the licence and the examples go")
set(ECK_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    CACHE STRING "Where bash-completion finds the completions")
# zsh searches site-functions under its own prefix; Debian's zsh looks in
# vendor-completions for a package's.
set(ECK_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/site-functions
    CACHE STRING "Where zsh finds the completions")
option(ECK_INSTALL_LICENSE "Install LICENSE beside the README (a Debian package has its copyright file instead)" ON)

install(FILES README.md DESTINATION ${ECK_DOC_DIR})
if(ECK_INSTALL_LICENSE)
  install(FILES LICENSE DESTINATION ${ECK_DOC_DIR})
endif()
file(GLOB ECK_DOC_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.eds)
install(FILES ${ECK_DOC_EXAMPLES} ${CMAKE_SOURCE_DIR}/examples/eck.sys DESTINATION ${ECK_DOC_DIR}/examples)

# bash-completion loads a command's completion from the file of its name;
# the one script serves all three.
foreach(program eck eck-lint eck-edit)
  install(FILES packaging/completion.bash DESTINATION ${ECK_BASH_COMPLETION_DIR} RENAME ${program})
endforeach()
install(FILES packaging/completion.zsh DESTINATION ${ECK_ZSH_COMPLETION_DIR} RENAME _eck)

# SARIF logs name the README as the tool's page: by default where the
# Debian package puts it; a build for elsewhere may name its own.
set(ECK_INFORMATION_URI "" CACHE STRING "The URI eck-lint's SARIF logs give as the tool's information (default: file:///usr/share/doc/eck/README.md)")
if(ECK_INFORMATION_URI)
  target_compile_definitions(eck_lint_core PRIVATE ECK_INFORMATION_URI="${ECK_INFORMATION_URI}")
endif()
