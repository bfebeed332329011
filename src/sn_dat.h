// SPDX-License-Identifier: MIT
// File names, line buffers, the settings file and the choice of the data
// file: the shared Files part and the layers built on it.
#pragma once

#include <array>
#include <cstdint>

#include "src/text.h"

namespace eck {

// A line of a data file: up to 239 bytes and the terminating zero.
inline constexpr std::size_t kLineSize = 240;
using Line = Buf<kLineSize>;

// Names of the host's files may be far longer than 8.3: a data file name of
// up to 255 bytes, and its log name with ".log" added.
inline constexpr std::size_t kNameSize = 256;
inline constexpr std::size_t kLogNameSize = kNameSize + 4;
// The editor's program name: at most 13 bytes.
inline constexpr std::size_t kEditorSize = 14;
inline constexpr int kMaxDataFiles = 15;

class Files {
 public:
  void f_def();

  std::array<Line, 5> f_line{};
  Buf<kNameSize> f_sysname{};
  Buf<kNameSize> f_dataname{};
  Buf<kNameSize> f_pattern{};
  Buf<kLogNameSize> f_logname{};
  Line f_work{};
  int16_t f_problems = 0;
};

class DppFile : public virtual Files {
 public:
  int df_dinf();
};

class DppFileGet : public DppFile {
 public:
  int df_getdfile();
  void dppinf();
  void sel_dpp();

  int16_t df_stop = 0;
  int16_t df_count = 0;
  std::array<Buf<kNameSize>, kMaxDataFiles> df_names{};
};

class Options : public virtual Files {
 public:
  int o_load();

  Buf<kEditorSize> o_editor{};
};

class DataCode : public virtual Files {
 public:
  int16_t dc_units = 0;
};

}  // namespace eck
