// SPDX-License-Identifier: MIT
// The passes over a data file and the run.
#pragma once

#include <cstdint>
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

  platform::TextInput ds_input;
  int16_t ds_headlines = 0;
  // Set when a pass could not open the data file: such a cycle checked
  // nothing and must not end as one without errors.
  bool ds_unreadable = false;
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
