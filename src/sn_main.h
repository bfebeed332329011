// SPDX-License-Identifier: MIT
// The passes over a data file and the run.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/textfile.h"
#include "src/sn_chk.h"

namespace eck {

// More errors than this end the code information and problem record passes,
// and the cycle reports itself stopped.
inline constexpr int kErrorLimit = 8;

class DataScan : public Check {
 public:
  void ds_skip(int count);
  int16_t ds_headtwo();
  int16_t ds_secondline();
  int16_t ds_codeinfo();
  int16_t ds_data_count();
  int16_t ds_main();

  // Reads the data file f_dataname for the passes of a cycle. A file small
  // enough is read whole, once, and every pass reads those bytes as it
  // would read the file: all of them see the file as it was when the cycle
  // began. A larger file, or one whose read failed, is opened afresh by
  // each pass. A file that cannot be opened is left for the pass to find.
  platform::FileBytes::Load ds_load();
  // The passes of the next cycle read these bytes as the data file's (a
  // copy of them), whatever their size: text that is not in a file, such
  // as an editor's unsaved text.
  void ds_set_bytes(std::span<const char> bytes) {
    ds_bytes.assign(bytes);
    ds_source = Source::Memory;
  }
  // Opens the data file for a pass at its first line, loading it first when
  // the cycle has not read it yet; false when it cannot be opened.
  bool ds_open();

  platform::TextInput ds_input;
  platform::FileBytes ds_bytes;
  enum class Source { Unread, Memory, Stream };
  // Unread at the start of a cycle: the first pass to open the file reads it.
  Source ds_source = Source::Unread;
  int16_t ds_headlines = 0;
  // Set when a pass could not open the data file: such a cycle checked
  // nothing and must not end as one without errors.
  bool ds_unreadable = false;
  // The whole-file view for editors: every pass runs on every record, past
  // a failing header pass and past the error limit, with the same rules.
  bool ds_whole = false;
};

class ControlMain : public DataScan {
 public:
  void cm_main();
  // The run on a data file chosen before it starts: the same cycles, log,
  // editor and end as after the menu's choice, with no menu.
  void cm_main_named(std::string_view dataname);
  // The check cycles on f_dataname until cm_done, then the final key.
  void cm_cycles();
  void cm_systemset();
  void cm_checkloop();
  void cm_how_do_errors();
  // One check cycle on f_dataname from a cleared screen and an empty log,
  // as cm_main runs it; the batch checker runs the same.
  void cm_cycle();
  // Puts the object back as it is built, for a check of another data file,
  // keeping its buffers and the storage of the file's bytes: every counter
  // and number at its start, every name and setting empty, no file read and
  // nothing listening. A member added to the checker is set here too; the
  // buffers of lines, tokens and log lines are each written before they are
  // read and keep what they hold.
  void cm_reset();

  int16_t cm_done = 0;
};

// Prepares the console, builds the checker object and runs it.
void run_checker();
// The same run on a checker object the caller holds, so that its state can
// be looked at afterwards.
void run_checker(ControlMain& checker);
// The run on the named data file (the system's name, in the current
// directory), without the menu.
void run_checker_on(std::string_view dataname);

}  // namespace eck
