// SPDX-License-Identifier: MIT
#include "src/sn_main.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/services.h"
#include "src/sn_menu.h"

namespace eck {

namespace {

constexpr std::string_view kPressKey = "  何かキーを押して下さい。";
constexpr std::string_view kStoppedPressKey = "チェックは中断しました。何かキーを押して下さい。";
constexpr std::string_view kCheckUnitCount = "コード数が正しいかも確認して下さい";
constexpr std::string_view kCountsAgree = " 実際の問題数とデータ情報が整合しています。";
constexpr std::string_view kLinesMissing = " データ情報が実際の問題数より多い。";
constexpr std::string_view kTooManyLines = " 実際の問題数がデータ情報より多い。";
constexpr std::string_view kRealCount = " が実際の問題数です。";
constexpr std::string_view kSurplusLines = " データ末の不要な行があります。";
constexpr std::string_view kSurplusHint = " データ末の不要な改行マークが原因のこともある";
constexpr std::string_view kCycleStopped = " 行でチェックは中断しました";
constexpr std::string_view kCycleDone = " 行までチェックしました";
constexpr std::string_view kNoEditor = "エディター登録がありません";
constexpr std::string_view kEditorFailed = "エディターが起動できません";

}  // namespace

// ---------------------------------------------------------------- passes

platform::FileBytes::Load DataScan::ds_load() {
  using Load = platform::FileBytes::Load;
  const Load loaded = ds_bytes.load(text_of(f_dataname));
  ds_source = loaded == Load::Read       ? Source::Memory
              : loaded == Load::Unopened ? Source::Unread
                                         : Source::Stream;
  return loaded;
}

bool DataScan::ds_open() {
  if (ds_source == Source::Unread && ds_load() == platform::FileBytes::Load::Unopened) return false;
  if (ds_source == Source::Memory) {
    ds_input.open_bytes(ds_bytes);
    return true;
  }
  return ds_input.open(text_of(f_dataname));
}

void DataScan::ds_skip(int count) {
  for (int i = 0; i < count; ++i) ds_input.skip_line(f_line[0]);
}

// Reads the next line of the data file for the rules, into a slot of f_line
// unless it can be handed on from where it lies. The rules are handed the
// text as read, with its length, so that none of them looks for its end
// again.
static std::string_view read_into(DataScan& ds, std::size_t slot) {
  return ds.ds_input.take_line(ds.f_line[slot]);
}

// Opens the data file for a pass; a file that cannot be opened leaves the
// cycle without a check of it.
static bool open_data(DataScan& ds) {
  if (ds.ds_open()) return true;
  ds.ds_unreadable = true;
  return false;
}

// Lines 1 and 2 as whole lines: the comment line and the data information
// line.
int16_t DataScan::ds_headtwo() {
  if (!open_data(*this)) return 1;
  const std::string_view comment = read_into(*this, 0);
  cv_header0();
  int a = c_comment(comment);
  const std::string_view info = read_into(*this, 1);
  cv_header1(info);
  int b = c_secondline(info);
  cv_err(9, kPressKey);
  Key().get();
  ds_input.close();
  cb_line = 2;
  return static_cast<int16_t>(a + b);
}

// The title and the declared number of problems, taken from line 2 as words.
int16_t DataScan::ds_secondline() {
  if (!open_data(*this)) return 1;
  ds_input.read_line(f_line[0]);
  // A title longer than the buffer keeps its first 239 bytes, which still
  // fail the title length test.
  ds_input.read_word(f_work);
  std::int32_t number = 0;
  if (ds_input.read_int(number, 0)) {
    f_problems = static_cast<int16_t>(static_cast<uint16_t>(number & 0xFFFF));
  }
  int e = c_aboutdata(text_of(f_work));
  int f = c_datamax(f_problems);
  cv_err(12, e + f > 0 ? kStoppedPressKey : kPressKey);
  Key().get();
  for (int row = 9; row <= 12; ++row) cv_inf(row, "");
  ds_input.close();
  cb_line = 2;
  return static_cast<int16_t>(e + f);
}

// Counts an error for a pass that could not open the data file: a cycle that
// could not read its file has not found it free of errors.
static int16_t unreadable_pass(DataScan& ds, std::string_view message) {
  platform::error_write(message);
  ds.ds_unreadable = true;
  ++ds.cb_errors;
  return 1;
}

// Line 3, the unit count, and one unit name line per unit.
int16_t DataScan::ds_codeinfo() {
  // The whole-file view keeps the errors of the header passes it went past.
  if (!ds_whole) cb_errors = 0;
  if (!ds_open()) return unreadable_pass(*this, "Cannot open input file.\n");
  cb_line = 2;
  ds_skip(2);
  const std::string_view unit_count = read_into(*this, 0);
  ++cb_line;
  int r = c_codenum(unit_count);
  if (r == 1) ++cb_errors;
  ++cb_line;
  int16_t bad_names = 0;
  if (r == 0) {
    for (int read = 0; read < dc_units; ++read) {
      int s = c_codelabel(read_into(*this, 0));
      bad_names = static_cast<int16_t>(bad_names + s);
      if (s == 1) ++cb_errors;
      ++cb_line;
      bell();
      if (cb_errors > kErrorLimit && !ds_whole) break;
    }
  }
  if (bad_names > 0) {
    cl_talk(kCheckUnitCount);
    ++cb_errors;
  }
  ds_input.close();
  return bad_names;
}

// The lines after the header against five lines per declared problem.
int16_t DataScan::ds_data_count() {
  if (!ds_open()) return unreadable_pass(*this, "Cannot open datin file.\n");
  ds_headlines = static_cast<int16_t>(dc_units + 3);
  ds_skip(ds_headlines);
  cb_datalines = 0;
  cb_recordlines = 5;
  // The count stops rising at its largest value rather than wrap: however
  // many lines a file has, they are too many, never an agreeing count.
  // The lines are counted as they are read, without being stored.
  while (ds_input.skip_line(f_line[0])) {
    if (cb_datalines < INT32_MAX) ++cb_datalines;
  }
  const std::int32_t expected = std::int32_t{cb_recordlines} * f_problems;
  const std::int32_t records = cb_datalines / cb_recordlines;
  int16_t result = 0;
  if (expected == cb_datalines) {
    cv_inf(7, kCountsAgree);
  } else if (expected > cb_datalines) {
    cv_err(7, kLinesMissing);
    cl_talk(kLinesMissing);
    cl_talkn(records, kRealCount);
    ++cb_errors;
    result = 1;
  } else if (cb_datalines - expected < cb_recordlines) {
    // One to four lines too many, often line feeds left at the end: a
    // warning only.
    cv_err(7, kSurplusLines);
    cl_talk_at(0, kSurplusLines, true);
    cl_talk_at(0, kSurplusHint, true);
  } else {
    cv_err(7, kTooManyLines);
    cl_talk(kTooManyLines);
    cl_talkn(records, kRealCount);
    ++cb_errors;
    result = 1;
  }
  ds_input.close();
  return result;
}

// Every five-line record: code, question, choices, answer, explanation.
int16_t DataScan::ds_main() {
  if (!ds_open()) return unreadable_pass(*this, "Cannot open input file.\n");
  ds_skip(ds_headlines);
  std::int32_t records = cb_datalines / cb_recordlines;
  // The whole-file view checks every whole record the file holds, however
  // many line 2 declares.
  if (f_problems < records && !ds_whole) records = f_problems;
  cb_problem = 0;
  int16_t result = 0;
  auto count = [&](int r) {
    if (r == 1) {
      ++cb_errors;
      result = 1;
    }
  };
  std::array<std::string_view, 5> line;
  auto read = [&](std::size_t slot) { line[slot] = read_into(*this, slot); };
  for (std::int32_t k = 0; k < records; ++k) {
    read(0);
    count(c_code(line[0]));
    ++cb_line;
    read(1);
    count(c_qu1(line[1]));
    ++cb_line;
    read(2);
    read(3);
    // Both findings on the choices line carry its number.
    count(c_qu2(line[2]));
    count(c_sol_qu2(line[2], line[3]));
    ++cb_line;
    count(c_sol(line[3]));
    ++cb_line;
    read(4);
    count(c_about(line[4]));
    ++cb_line;
    // The limit is looked at after whole records only.
    if (cb_errors > kErrorLimit && !ds_whole) break;
    ++cb_problem;
  }
  ds_input.close();
  return result;
}

// ---------------------------------------------------------------- the run

void ControlMain::cm_main() {
  MenuBase panel;
  panel.rpanel();
  f_def();
  o_load();
  if (cm_done == 0) cm_systemset();
  cm_cycles();
}

void ControlMain::cm_main_named(std::string_view dataname) {
  MenuBase panel;
  panel.rpanel();
  f_def();
  o_load();
  set_text(f_dataname, dataname);
  cm_cycles();
}

void ControlMain::cm_cycles() {
  while (cm_done == 0) {
    // Each cycle reads the file as the editor left it.
    ds_source = Source::Unread;
    cm_cycle();
    if (cb_errors == 0) {
      cm_done = 1;
      cv_goodend();
    } else {
      cl_save();
      cm_how_do_errors();
    }
  }
  Key().get();
  platform::clrscr();
  TView().tcol(7);
  platform::flush();
}

void ControlMain::cm_systemset() {
  MenuBase panel;
  panel.rpanel();
  cm_done = static_cast<int16_t>(df_getdfile());
}

void ControlMain::cm_cycle() {
  platform::setcursortype(0);
  platform::clrscr();
  MenuBase panel;
  panel.rpanel();
  cl_init();
  cl_count = 0;
  cb_errors = 0;
  ds_unreadable = false;
  cm_checkloop();
}

void ControlMain::cm_reset() {
  set_text(f_sysname, "");
  set_text(f_dataname, "");
  set_text(f_pattern, "");
  set_text(f_logname, "");
  f_problems = 0;
  df_stop = df_count = 0;
  for (auto& name : df_names) set_text(name, "");
  set_text(o_editor, "");
  dc_units = 0;
  cb_errors = cb_line = cb_problem = 0;
  cb_datalines = 0;
  cb_recordlines = 1;
  set_text(cv_number, "");
  s_count = 0;
  cl_count = 0;
  cl_sink = nullptr;
  c_solkind = 0;
  ds_input.close();
  ds_source = Source::Unread;
  ds_headlines = 0;
  ds_unreadable = false;
  ds_whole = false;
  cm_done = 0;
}

// The header passes count no errors of their own: a failing first pass
// counts two here, a failing second pass one.
void ControlMain::cm_checkloop() {
  if (ds_whole) {
    // Each failing header pass counts one error, and the passes go on.
    if (ds_headtwo() != 0) ++cb_errors;
    if (!ds_unreadable && ds_secondline() != 0) ++cb_errors;
    if (!ds_unreadable) ds_codeinfo();
    if (!ds_unreadable) ds_data_count();
    if (!ds_unreadable) ds_main();
    return;
  }
  int16_t r = ds_headtwo();
  if (r == 0) {
    r = ds_secondline();
  } else {
    ++cb_errors;
  }
  if (r == 0) {
    r = ds_codeinfo();
  } else {
    ++cb_errors;
  }
  if (r == 0) r = ds_data_count();
  if (r == 0) ds_main();
  cv_infg(cb_errors > kErrorLimit ? kCycleStopped : kCycleDone);
}

// The closing choice after a cycle with errors: the editor on the data file
// and its log, or the end.
void ControlMain::cm_how_do_errors() {
  const bool no_editor = text_of(o_editor).empty();
  if (cv_isgoedit() != 0) {
    cm_done = 1;
    return;
  }
  if (no_editor) {
    cm_done = 1;
    cv_err(3, kNoEditor);
    return;
  }
  // The first argument fills the program-name slot: the editor gets the
  // data file and the log as its two arguments.
  const std::array<std::string, 3> args{"dummy", std::string(text_of(f_dataname)),
                                        std::string(text_of(f_logname))};
  platform::Process* process = platform::services().process;
  int status = process != nullptr ? process->spawnlp(text_of(o_editor), args) : -1;
  if (status != 0) {
    cv_err(3, kEditorFailed);
    cm_done = 1;
  }
}

// 25-line text mode with the screen cleared, no cursor, no function-key line.
static void prepare_console() {
  platform::textmode(0);
  platform::setcursortype(0);
  platform::pc98fkeyoff();
}

void run_checker() {
  prepare_console();
  // One checker object, about 18 KB with all its buffers, holds the state of
  // the whole run.
  auto checker = std::make_unique<ControlMain>();
  checker->cm_main();
}

void run_checker(ControlMain& checker) {
  prepare_console();
  checker.cm_main();
}

void run_checker_on(std::string_view dataname) {
  prepare_console();
  auto checker = std::make_unique<ControlMain>();
  checker->cm_main_named(dataname);
}

}  // namespace eck
