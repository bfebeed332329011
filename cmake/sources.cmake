# SPDX-License-Identifier: MIT
# Every source of every library, program, test and fuzz target, listed by
# hand and by the hosts it builds for. The top build, the page's build
# (web/CMakeLists.txt), the tests and the fuzz targets all take their lists
# from here; none of them globs or filters.
#
# A file's directory says for which hosts it builds:
#   platform/            every host: host-neutral code and the interfaces
#   platform/native/     the two hosts that run as programs: POSIX and Windows
#   platform/posix_web/  POSIX and the page (which runs on Emscripten's POSIX
#                        C library)
#   platform/posix/      the POSIX host alone: terminfo, terminal mode and
#                        signals, processes, iconv
#   platform/windows/    the Windows host alone
#   platform/web/        the page's host alone
#   platform/testing/    the in-memory doubles of tests, fuzzing, benchmarks
# A new source file goes into the list of its directory below; the lists
# that make up each host's libraries follow from those.
#
# Paths are relative to the source tree's root; ECK_ROOT is that root as
# an absolute path, and at the end every list this file sets is made
# absolute with it (a new list needs naming nowhere else).

get_filename_component(ECK_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# The variables set before the lists, which are no lists of this file.
get_cmake_property(eck_before VARIABLES)

# ---- The platform, by directory --------------------------------------------

# platform/: every host.
set(ECK_PLATFORM_ALL
  platform/ansi_caps.cpp
  platform/charset.cpp
  platform/command_line.cpp
  platform/console.cpp
  platform/ending_signals.cpp
  platform/errstream.cpp
  platform/host_files_shared.cpp
  platform/keyboard.cpp
  platform/name_registry.cpp
  platform/names.cpp
  platform/render.cpp
  platform/replacing_output.cpp
  platform/screen.cpp
  platform/services.cpp
  platform/textfile.cpp
  platform/translate.cpp)

# platform/native/: POSIX and Windows: the terminal (drawing, frame pacing,
# the too-small notice, the key queue), the session, the editor start.
set(ECK_PLATFORM_NATIVE
  platform/native/editor_start.cpp
  platform/native/host_session.cpp
  platform/native/terminal.cpp)

# platform/posix_web/: POSIX and the page. safe_write.cpp and
# ending_signals.cpp are the file writing the platform's core needs; the
# others are the host's files and its arguments, paths and private directory.
set(ECK_PLATFORM_POSIX_WEB_CORE
  platform/posix_web/ending_signals.cpp
  platform/posix_web/safe_write.cpp)
set(ECK_PLATFORM_POSIX_WEB
  platform/posix_web/arguments.cpp
  platform/posix_web/files.cpp)

# platform/posix/: the POSIX host. charset_iconv.cpp and translate.cpp are
# the conversion and the messages' language the platform's core needs, and
# own_directory.cpp finds the program's directory for the catalogs and for
# the programs beside it; the others are the terminal, keys and processes.
set(ECK_PLATFORM_POSIX_CORE
  platform/posix/charset_iconv.cpp
  platform/posix/own_directory.cpp
  platform/posix/translate.cpp)
set(ECK_PLATFORM_POSIX
  platform/posix/ambiguous_width.cpp
  platform/posix/edit_host.cpp
  platform/posix/errstream.cpp
  platform/posix/host.cpp
  platform/posix/keys.cpp
  platform/posix/process.cpp
  platform/posix/terminal.cpp
  platform/posix/terminal_mode.cpp
  platform/posix/terminfo.cpp)

# platform/windows/: the Windows host. The first list is what the
# platform's core needs (conversion, file writing, UTF-16 names, the errno
# values of Win32 errors, the messages' catalogs held in the program).
set(ECK_PLATFORM_WINDOWS_CORE
  platform/windows/charset.cpp
  platform/windows/ending_signals.cpp
  platform/windows/errors.cpp
  platform/windows/safe_write.cpp
  platform/windows/translate.cpp
  platform/windows/wide.cpp)
set(ECK_PLATFORM_WINDOWS
  platform/windows/arguments.cpp
  platform/windows/command_line.cpp
  platform/windows/console.cpp
  platform/windows/console_keys.cpp
  platform/windows/console_ops.cpp
  platform/windows/console_text.cpp
  platform/windows/edit_host.cpp
  platform/windows/environment.cpp
  platform/windows/errstream.cpp
  platform/windows/files.cpp
  platform/windows/host.cpp
  platform/windows/process.cpp
  platform/windows/user_only.cpp)

# platform/web/: the page's host. charset_table.cpp is the conversion the
# platform's core needs, by tables made at build time; translate.cpp leaves
# the page's texts to its script.
set(ECK_PLATFORM_WEB_CORE
  platform/web/charset_table.cpp
  platform/web/translate.cpp)
set(ECK_PLATFORM_WEB
  platform/web/page_cells.cpp
  platform/web/page_host.cpp)

# platform/testing/: the doubles.
set(ECK_PLATFORM_TESTING
  platform/testing/line_rule.cpp
  platform/testing/memfs.cpp
  platform/testing/scripted_keyboard.cpp)

# ---- The platform's libraries, by host --------------------------------------
# eck_platform_core: what needs no terminal (the console model, text files,
# names, conversion, file writing); eck_platform_host: the host's terminal,
# keyboard, files, directory search, processes.

set(ECK_PLATFORM_CORE_POSIX ${ECK_PLATFORM_ALL} ${ECK_PLATFORM_POSIX_WEB_CORE} ${ECK_PLATFORM_POSIX_CORE})
set(ECK_PLATFORM_HOST_POSIX ${ECK_PLATFORM_NATIVE} ${ECK_PLATFORM_POSIX_WEB} ${ECK_PLATFORM_POSIX})

set(ECK_PLATFORM_CORE_WINDOWS ${ECK_PLATFORM_ALL} ${ECK_PLATFORM_WINDOWS_CORE})
set(ECK_PLATFORM_HOST_WINDOWS ${ECK_PLATFORM_NATIVE} ${ECK_PLATFORM_WINDOWS})

# The page has no host library of one piece: the host's files go into
# every one of its modules, its screen and keys into the run alone
# (web/CMakeLists.txt).
set(ECK_PLATFORM_CORE_WEB ${ECK_PLATFORM_ALL} ${ECK_PLATFORM_POSIX_WEB_CORE} ${ECK_PLATFORM_WEB_CORE})

# ---- The system and the programs ---------------------------------------------

# src/: the system's four modules, every host. Their fixed texts are
# Japanese, compiled to code page 932 (cmake/cp932.cmake).
set(ECK_SYSTEM
  src/sn_chk.cpp
  src/sn_chk_rules.cpp
  src/sn_dat.cpp
  src/sn_main.cpp
  src/sn_menu.cpp)
# Their headers, which may hold fixed texts too.
set(ECK_SYSTEM_HEADERS
  src/sn_chk.h
  src/sn_dat.h
  src/sn_main.h
  src/sn_menu.h
  src/text.h)

# lint/: the check, its codes, paths and reports build for every host (the
# page checks every file with them); the rest is eck-lint's program on the
# native hosts (options, standard input, worker threads).
set(ECK_LINT_ALL
  lint/lint_check.cpp
  lint/lint_codes.cpp
  lint/lint_paths.cpp
  lint/lint_report.cpp
  lint/lint_sarif.cpp
  lint/lint_text.cpp)
set(ECK_LINT_NATIVE
  lint/lint_cpus.cpp
  lint/lint_explain.cpp
  lint/lint_fix.cpp
  lint/lint_guard.cpp
  lint/lint_jobs.cpp
  lint/lint_lsp.cpp
  lint/lint_memory.cpp
  lint/lint_options.cpp
  lint/lint_select.cpp
  lint/lint_stdin.cpp)

# edit/: the line diff and the text round trips build for every host (the
# page's editor step uses them); the session and the editor's command line
# are eck-edit's, on the native hosts (what they ask of the host is in
# platform/*/edit_host.cpp).
set(ECK_EDIT_ALL
  edit/edit_diff.cpp
  edit/edit_text.cpp)
set(ECK_EDIT_NATIVE
  edit/edit_editor.cpp
  edit/edit_session.cpp)

# web/: the page's editor step, on edit/'s working copy and write-back. It
# needs no browser, so the native tests build it too. (Not named ECK_WEB:
# that is the option that builds eck.html, which a list would turn on.)
set(ECK_PAGE_EDITOR
  web/page_editor.cpp)
# The page's modules: the run, and the check of every file (built twice:
# for every browser, and with vector instructions); all take a memchr in
# the place of the WebAssembly C library's.
set(ECK_WEB_RUN_MODULE
  web/eck_page_main.cpp)
set(ECK_WEB_LINT_MODULE
  web/page_lint_main.cpp)
set(ECK_WEB_MODULES
  web/page_memchr.cpp)

# ---- Tests, fuzz targets, benchmarks ------------------------------------------

# tests/platform/: the platform's tests on every native host (the page's
# are in tests/web/).
set(ECK_TESTS_PLATFORM
  tests/platform/charset_test.cpp
  tests/platform/keyboard_test.cpp
  tests/platform/memfs_test.cpp
  tests/platform/names_test.cpp
  tests/platform/render_test.cpp
  tests/platform/screen_test.cpp
  tests/platform/services_test.cpp
  tests/platform/terminal_test.cpp
  tests/platform/textfile_test.cpp
  tests/platform/translate_test.cpp)
# tests/posix/: the POSIX host's own parts. hostile_test.cpp runs whole
# sessions on hostile files and holds Japanese texts, so it joins the
# system's tests.
set(ECK_TESTS_PLATFORM_POSIX
  tests/posix/errstream_test.cpp
  tests/posix/files_test.cpp
  tests/posix/keys_test.cpp
  tests/posix/process_test.cpp
  tests/posix/safe_write_test.cpp
  tests/posix/terminfo_test.cpp)
set(ECK_TESTS_SYSTEM_POSIX
  tests/posix/hostile_test.cpp)
# tests/system/: the system's tests on every native host.
set(ECK_TESTS_SYSTEM
  tests/system/checkstr_test.cpp
  tests/system/checkview_test.cpp
  tests/system/console_support.cpp
  tests/system/examples_test.cpp
  tests/system/hostile_support.cpp
  tests/system/logfile_test.cpp
  tests/system/menu_test.cpp
  tests/system/passes_test.cpp
  tests/system/records_test.cpp
  tests/system/rules_test.cpp
  tests/system/run_support.cpp
  tests/system/run_test.cpp
  tests/system/scan_test.cpp
  tests/system/settings_test.cpp
  tests/system/texts_test.cpp
  tests/system/tview_test.cpp)
set(ECK_TESTS_SYSTEM_HEADERS
  tests/system/console_support.h
  tests/system/hostile_support.h
  tests/system/run_support.h)
# tests/windows/: the Windows host's own parts, run under Wine.
set(ECK_TESTS_WINDOWS
  tests/windows/command_line_test.cpp
  tests/windows/console_events_test.cpp
  tests/windows/console_keys_test.cpp
  tests/windows/console_ops_test.cpp
  tests/windows/console_text_test.cpp
  tests/windows/edit_host_test.cpp
  tests/windows/files_test.cpp
  tests/windows/process_test.cpp)
# The program that writes a host's character table for the test that holds
# it against the Linux host's iconv (tests/platform/charset_table_test.sh),
# built for every host: Linux, Windows and the page.
set(ECK_TESTS_CP932_TABLE
  tests/platform/cp932_table.cpp)
# tests/page/: the page's editor step, on the POSIX host.
set(ECK_TESTS_PAGE
  tests/page/page_editor_test.cpp
  tests/page/page_memchr_test.cpp)
# tests/e2e/: the POSIX programs in a real terminal (tmux), one test each.
set(ECK_TESTS_E2E
  tests/e2e/ambiguous_width_test.sh
  tests/e2e/command_line_test.sh
  tests/e2e/edit_loop_test.sh
  tests/e2e/faults_test.sh
  tests/e2e/links_limits_test.sh
  tests/e2e/pty_screen_test.sh
  tests/e2e/session_test.sh
  tests/e2e/terminal_test.sh)

# fuzz/: the libFuzzer targets (POSIX, clang); their seeds are also replayed
# on Windows, all but console_fuzz, whose stand-in terminal measures glyphs
# with the C library's wcwidth, and utf8_guess_fuzz and lsp_fuzz, whose
# look at bytes and messages is the same on every host.
set(ECK_FUZZ_TARGETS_ALL
  fuzz/check_cycle_fuzz.cpp
  fuzz/menu_fuzz.cpp
  fuzz/merge_fuzz.cpp
  fuzz/reports_fuzz.cpp
  fuzz/settings_fuzz.cpp
  fuzz/textfile_fuzz.cpp)
set(ECK_FUZZ_TARGETS_POSIX
  fuzz/console_fuzz.cpp
  fuzz/lsp_fuzz.cpp
  fuzz/utf8_guess_fuzz.cpp)
# The plain driver the seeds are replayed with where there is no libFuzzer.
set(ECK_FUZZ_REPLAY
  fuzz/replay_main.cpp)

# bench/: the Google Benchmark programs (POSIX).
set(ECK_BENCHES
  bench/check_bench.cpp
  bench/menu_bench.cpp)

# Every list this file sets, as absolute paths.
get_cmake_property(eck_after VARIABLES)
list(REMOVE_ITEM eck_after ${eck_before} eck_before ECK_ROOT)
foreach(list IN LISTS eck_after)
  list(TRANSFORM ${list} PREPEND "${ECK_ROOT}/")
endforeach()
unset(eck_before)
unset(eck_after)
