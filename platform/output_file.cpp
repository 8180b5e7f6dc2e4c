#include "platform/output_file.h"

#include <atomic>
#include <cstring>

#include "platform/output_file_system.h"

namespace {

std::atomic<int> g_namingError{0};
std::atomic<int> g_openingError{0};

// The unfinished named new files, for RemoveUnfinishedOutputs: a job writes one at a time, a few
// slots leave room for tests and front ends that write more. A slot's path is whole before its
// state says so, and a slot is reused only after its state said it was free.
constexpr int kUnfinishedSlots = 8;
enum SlotState : int { kFree, kFilling, kUnfinished };
struct UnfinishedSlot {
  std::atomic<int> state{kFree};
  char path[kOutputPathSize];
};
UnfinishedSlot g_unfinished[kUnfinishedSlots];

}  // namespace

void NoteNamingError(int error) { g_namingError.store(error); }

int OutputNamingError() { return g_namingError.load(); }

void NoteOpeningError(int error) { g_openingError.store(error); }

int OutputOpeningError() { return g_openingError.load(); }

void NoteUnfinished(OutputFile& output) {
  output.unfinished = -1;
  for (int slot = 0; slot < kUnfinishedSlots; ++slot) {
    int expected = kFree;
    if (!g_unfinished[slot].state.compare_exchange_strong(expected, kFilling)) continue;
    std::strcpy(g_unfinished[slot].path, output.newPath);
    g_unfinished[slot].state.store(kUnfinished);
    output.unfinished = slot;
    return;
  }
}

void ForgetUnfinished(OutputFile& output) {
  if (output.unfinished >= 0) g_unfinished[output.unfinished].state.store(kFree);
  output.unfinished = -1;
}

void RemoveUnfinishedOutputs() {
  for (UnfinishedSlot& slot : g_unfinished) {
    if (slot.state.load() == kUnfinished) RemoveNewFile(slot.path);
  }
}

Publication PublishOutputFile(OutputFile& output, bool replace) {
  if (output.direct) return CloseFile(output.file) ? Publication::Published : Publication::Failed;
  const Publication published = PublishNewFile(output, replace);
  ForgetUnfinished(output);
  output.newPath[0] = '\0';
  return published;
}

void DiscardOutputFile(OutputFile& output) {
  CloseFile(output.file);
  if (output.newPath[0] != '\0') RemoveNewFile(output.newPath);
  ForgetUnfinished(output);
  output.newPath[0] = '\0';
}
