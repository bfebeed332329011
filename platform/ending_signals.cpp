// SPDX-License-Identifier: MIT
#include "platform/ending_signals.h"

#include <cstring>

#include "platform/dir_fd.h"
#include "platform/ending_signals_host.h"

namespace platform {

namespace held_signals {

std::atomic<unsigned> holds{0};
std::atomic<int> pending{0};
thread_local bool acting_here = false;

namespace {

// The registered files. A slot goes free → filling → ready, and back to
// free when its owner forgets it; the handler takes a ready one to removing
// and leaves it removed, so that a slot is never reused while its owner
// holds it.
constexpr int kSlots = 64;
constexpr std::size_t kNameRoom = 4096;
enum SlotState : int { kFree, kFilling, kReady, kRemoving, kRemoved };
struct Slot {
  std::atomic<int> state{kFree};
  int dir = AT_FDCWD;
  char name[kNameRoom];
};
Slot g_slots[kSlots];

}  // namespace

void remove_registered() {
  for (Slot& slot : g_slots) {
    int ready = kReady;
    if (!slot.state.compare_exchange_strong(ready, kRemoving)) continue;
    remove_one(slot.dir, slot.name);
    slot.state.store(kRemoved);
  }
}

bool take_acting() {
  unsigned idle = 0;
  return holds.compare_exchange_strong(idle, kActing);
}

void end_hold() {
  if (holds.fetch_sub(1) - 1 == 0 && pending.load() != 0 && take_acting()) act_on_pending();
}

void begin_hold() {
  if (acting_here) {
    holds.fetch_add(1);
    return;
  }
  for (;;) {
    const unsigned before = holds.fetch_add(1);
    if ((before & kActing) == 0 && pending.load() == 0) return;
    end_hold();
    while ((holds.load() & kActing) != 0 || pending.load() != 0) pause_briefly();
  }
}

}  // namespace held_signals

using held_signals::g_slots;
using held_signals::kFilling;
using held_signals::kFree;
using held_signals::kNameRoom;
using held_signals::kReady;
using held_signals::kRemoving;
using held_signals::kSlots;

RemovedOnEndingSignal::RemovedOnEndingSignal(int dir, std::string_view name) {
  if (name.empty() || name.size() >= kNameRoom || name.find('\0') != std::string_view::npos) return;
  for (int i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!g_slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    auto& slot = g_slots[i];
    slot.dir = dir;
    std::memcpy(slot.name, name.data(), name.size());
    slot.name[name.size()] = '\0';
    slot.state.store(kReady);
    slot_ = i;
    // The file is removed when a signal ends the program, whether or not a
    // write holds the signals off then.
    held_signals::take_ending_signals();
    return;
  }
}

RemovedOnEndingSignal::~RemovedOnEndingSignal() {
  if (slot_ < 0) return;
  std::atomic<int>& state = g_slots[slot_].state;
  for (;;) {
    int seen = state.load();
    if (seen != kRemoving && state.compare_exchange_strong(seen, kFree)) return;
    held_signals::pause_briefly();  // the handler is removing it in another thread
  }
}

}  // namespace platform
