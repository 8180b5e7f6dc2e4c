#include "analysis/level_reader.h"

#include <cstdlib>
#include <new>

namespace {

// A processor's hint that the thread only waits, where it has one.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits a little for the other thread: a few microseconds spinning, which is what a wait on a
// running peer takes, then a processor given up now and then, for a peer that does not run.
void WaitBriefly(uint32_t& rounds) {
  if (++rounds < 4096) {
    Pause();
  } else {
    SleepMilliseconds(0);
  }
}

// Smooths the frame before the last, whose neighbours no later slot can change any more: a
// retraction changes the last frame only, and only before the next one comes.
void SmoothSecondLast(LevelRing& ring, uint8_t& before) {
  if (ring.count < 2) return;
  uint8_t& self = ring.levels[ring.count - 2];
  const uint8_t unsmoothed = self;
  self = SmoothedLevel(before, self, ring.levels[ring.count - 1]);
  before = unsmoothed;
}

// The reader's level for the next frame.
bool AppendLevel(LevelRing& ring, uint8_t& before, uint8_t level) {
  if (ring.count == ring.capacity) {
    const uint32_t capacity = ring.capacity == 0 ? 64 * 1024 : ring.capacity * 2;
    void* grown = std::realloc(ring.levels, capacity);
    if (grown == nullptr) return false;
    ring.levels = static_cast<uint8_t*>(grown);
    ring.capacity = capacity;
  }
  SmoothSecondLast(ring, before);
  ring.levels[ring.count++] = level;
  return true;
}

// Layer3Level of each code below kGivenLevel.
uint8_t LevelOfSide(const uint8_t* side, uint8_t code) {
  Layer3Form form = kLayer3Forms[code & 7];
  form.bands = static_cast<uint8_t>(code >> 3);
  return Layer3Level(side, form);
}

constexpr uint32_t kReadAhead = 24;

unsigned ReadLevels(void* parameter) {
  LevelRing& ring = *static_cast<LevelRing*>(parameter);
  uint32_t taken = 0, rounds = 0;
  uint8_t before = kLevelUnknown;  // the unsmoothed level of the frame before the second last
  for (;;) {
    const uint32_t handed = ring.handedOver.load(std::memory_order_acquire);
    if (handed == taken) {
      // The last count is stored before the end is told: one more look sees it.
      if (ring.ended.load(std::memory_order_acquire) &&
          ring.handedOver.load(std::memory_order_acquire) == taken) {
        SmoothSecondLast(ring, before);
        break;
      }
      WaitBriefly(rounds);
      continue;
    }
    rounds = 0;
    for (; taken != handed; ++taken) {
      const uint32_t slot = taken & (LevelRing::kSlots - 1);
      // The slots come from the walk's processor: asked for some way ahead, their lines travel
      // while the reader works on those before.
      __builtin_prefetch(ring.sides[(slot + kReadAhead) & (LevelRing::kSlots - 1)]);
      const uint8_t code = ring.sides[slot][0];
      if (code == kRetracted) {
        if (ring.count != 0) ring.levels[ring.count - 1] = kLevelUnknown;  // the last frame, not smoothed yet
      } else if (!ring.outOfMemory) {
        const uint8_t level = code == kGivenLevel ? ring.sides[slot][1] : LevelOfSide(ring.sides[slot], code);
        ring.outOfMemory = !AppendLevel(ring, before, level);
      }
      if ((taken + 1) % LevelRing::kBatch == 0) ring.taken.store(taken + 1, std::memory_order_release);
    }
    ring.taken.store(taken, std::memory_order_release);
  }
  return 0;
}

}  // namespace

bool StartLevelReader(LevelHandOver& handOver) {
  auto* ring = new (std::nothrow) LevelRing;
  if (ring == nullptr) return false;
  uint32_t id = 0;
  if (!StartThread(ReadLevels, ring, ring->thread, id)) {
    delete ring;
    return false;
  }
  handOver = LevelHandOver{ring, 0, LevelRing::kSlots};
  return true;
}

void StopLevelReader(LevelHandOver handOver) {
  if (handOver.ring->thread.value == 0) return;
  handOver.ring->handedOver.store(handOver.handed, std::memory_order_release);
  handOver.ring->ended.store(true, std::memory_order_release);
  JoinThread(handOver.ring->thread);
}

void FreeLevelReader(LevelHandOver handOver) {
  StopLevelReader(handOver);
  std::free(handOver.ring->levels);
  delete handOver.ring;
}

uint32_t WaitForRoom(LevelRing* ring, uint32_t handed) {
  ring->handedOver.store(handed, std::memory_order_release);  // the reader may wait for them
  uint32_t rounds = 0;
  for (;;) {
    const uint32_t taken = ring->taken.load(std::memory_order_acquire);
    if (taken + LevelRing::kSlots != handed) return taken + LevelRing::kSlots;
    WaitBriefly(rounds);
  }
}
