# SPDX-License-Identifier: MIT
# The programs' own messages in other languages: po/LANG.po, translated from
# po/eck.pot, which the target pot writes anew from the sources
# (cmake --build BUILD --target pot). msgfmt makes each catalog where the
# programs of the build find it, share/locale/LANG/LC_MESSAGES/eck.mo in the
# build tree, as an installation has it beside bin/; the Windows programs
# hold the catalogs' bytes themselves.
include(GNUInstallDirs)
find_program(ECK_MSGFMT msgfmt REQUIRED)
find_program(ECK_XGETTEXT xgettext)

set(ECK_LANGUAGES ja)
set(ECK_LOCALE_BUILD_DIR ${CMAKE_BINARY_DIR}/share/locale)
set(ECK_CATALOGS)
foreach(lang ${ECK_LANGUAGES})
  set(mo ${ECK_LOCALE_BUILD_DIR}/${lang}/LC_MESSAGES/eck.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ECK_LOCALE_BUILD_DIR}/${lang}/LC_MESSAGES
    COMMAND ${ECK_MSGFMT} --check -o ${mo} ${ECK_ROOT}/po/${lang}.po
    DEPENDS ${ECK_ROOT}/po/${lang}.po
    COMMENT "Message catalog: ${lang}"
    VERBATIM)
  list(APPEND ECK_CATALOGS ${mo})
  if(NOT WIN32)
    install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
  endif()
endforeach()
add_custom_target(eck_catalogs ALL DEPENDS ${ECK_CATALOGS})

if(WIN32)
  set(ECK_CATALOG_SOURCES)
  foreach(lang ${ECK_LANGUAGES})
    set(out ${CMAKE_BINARY_DIR}/catalog_${lang}.cpp)
    # kCatalogJa for ja.
    string(SUBSTRING ${lang} 0 1 first)
    string(SUBSTRING ${lang} 1 -1 rest)
    string(TOUPPER ${first} first)
    add_custom_command(OUTPUT ${out}
      COMMAND ${Python3_EXECUTABLE} ${ECK_ROOT}/cmake/embed_catalog.py
        ${ECK_LOCALE_BUILD_DIR}/${lang}/LC_MESSAGES/eck.mo kCatalog${first}${rest} ${out}
      DEPENDS ${ECK_LOCALE_BUILD_DIR}/${lang}/LC_MESSAGES/eck.mo ${ECK_ROOT}/cmake/embed_catalog.py
      COMMENT "Message catalog in the programs: ${lang}"
      VERBATIM)
    list(APPEND ECK_CATALOG_SOURCES ${out})
  endforeach()
  target_sources(eck_platform_core PRIVATE ${ECK_CATALOG_SOURCES})
else()
  target_compile_definitions(eck_platform_core PRIVATE ECK_LOCALEDIR="${CMAKE_INSTALL_FULL_LOCALEDIR}")
endif()

# The template, from every source that holds the programs' own messages
# (their list is po-sources.txt in the build) and the page's texts
# (cmake/page_texts.py); the test of the catalogs makes it with the same
# command.
if(ECK_XGETTEXT)
  set(ECK_MESSAGE_SOURCES ${ECK_PLATFORM_ALL} ${ECK_PLATFORM_NATIVE} ${ECK_PLATFORM_POSIX_WEB} ${ECK_PLATFORM_POSIX}
      ${ECK_PLATFORM_WINDOWS} ${ECK_LINT_ALL} ${ECK_LINT_NATIVE} ${ECK_EDIT_ALL} ${ECK_EDIT_NATIVE}
      ${ECK_SYSTEM} ${ECK_ROOT}/app/eck_main.cpp ${ECK_ROOT}/lint/eck_lint_main.cpp ${ECK_ROOT}/edit/eck_edit_main.cpp)
  list(TRANSFORM ECK_MESSAGE_SOURCES REPLACE "^${ECK_ROOT}/" "")
  list(JOIN ECK_MESSAGE_SOURCES "\n" sources_text)
  file(WRITE ${CMAKE_BINARY_DIR}/po-sources.txt "${sources_text}\n")
  set(ECK_XGETTEXT_COMMAND ${ECK_XGETTEXT} --c++ --from-code=UTF-8 --keyword=_ --keyword=N_
      --keyword=translate_plural:1,2 --add-comments=Translators --sort-by-file --package-name=eck
      --package-version=${PROJECT_VERSION} --msgid-bugs-address=eck@example.org --no-wrap
      --directory=${ECK_ROOT} --files-from=${CMAKE_BINARY_DIR}/po-sources.txt)
  find_program(ECK_MSGCAT msgcat REQUIRED)
  # The programs' messages, then the page's own texts.
  set(ECK_MAKE_POT ${Python3_EXECUTABLE} ${ECK_ROOT}/cmake/make_pot.py)
  add_custom_target(pot
    COMMAND ${ECK_MAKE_POT} ${ECK_ROOT}/po/eck.pot ${ECK_MSGCAT} ${ECK_XGETTEXT_COMMAND}
    COMMENT "Message template: po/eck.pot"
    VERBATIM)
endif()
