// SPDX-License-Identifier: MIT
#include "src/sn_dat.h"

#include <cstdint>
#include <string>

#include "platform/services.h"
#include "platform/textfile.h"
#include "src/sn_menu.h"

namespace eck {

void Files::f_def() {
  set_text(f_sysname, "eck.sys");
  set_text(f_pattern, "*.eds");
}

// The menu shows a data file's second line, its data information line.
int DppFile::df_dinf() {
  platform::TextInput in;
  if (!in.open(text_of(f_dataname))) return 1;
  in.read_line(f_line[0]);
  in.read_line(f_line[0]);
  in.close();
  return 0;
}

int DppFileGet::df_getdfile() {
  dppinf();
  if (df_count == 0) {
    df_stop = 1;
  } else {
    sel_dpp();
  }
  return df_stop;
}

void DppFileGet::dppinf() {
  df_count = 0;
  platform::DirSearch* dirs = platform::services().dirs;
  if (dirs == nullptr) return;  // no directory to search: nothing to list
  MenuFiles menu;
  platform::FindRecord rec;
  int found = dirs->findfirst(text_of(f_pattern), 0, rec);
  while (found == 0) {
    // A name that does not fit its buffer is passed over: cut, it would name
    // another file.
    if (rec.name.size() < kNameSize && rec.name.find('\0') == std::string::npos) {
      set_text(df_names[df_count], rec.name);
      set_text(f_dataname, rec.name);
      if (df_stop == 0) df_stop = static_cast<int16_t>(df_dinf());
      // Once a file could not be read, the rows from it on show no
      // information rather than the line of another file.
      if (df_stop != 0) set_text(f_line[0], "");
      menu.datinf(df_count, text_of(f_dataname), text_of(f_line[0]));
      ++df_count;
      if (df_count >= kMaxDataFiles) break;
    }
    found = dirs->findnext(rec);
  }
}

void DppFileGet::sel_dpp() {
  MenuFiles menu;
  int a = menu.chkmenu(df_count);
  if (a < 0) a = 0;
  if (a > df_count) a = df_count;
  if (a == df_count) {
    df_stop = 1;  // the cancel line
  } else {
    set_text(f_dataname, text_of(df_names[a]));
  }
}

// The settings file holds two integers, which are not used, and then the
// editor's program name.
int Options::o_load() {
  platform::TextInput in;
  if (!in.open(text_of(f_sysname))) return 1;
  std::int32_t ignored = 0;
  set_text(o_editor, "");
  if (in.read_int(ignored, 10) && in.read_int(ignored, 10)) {
    // A name too long for the buffer, or holding a zero byte, is refused
    // rather than cut: a cut name could start a different program.
    const std::size_t length = in.read_word(o_editor);
    if (length > kEditorSize - 1 || text_of(o_editor).size() != length) set_text(o_editor, "");
  }
  in.close();
  return 0;
}

}  // namespace eck
