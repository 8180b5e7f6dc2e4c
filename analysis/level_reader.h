#pragma once
// The frames' levels read on a thread of their own beside the scan's walk: the walk copies each
// accepted frame's side information into a ring of slots and reads on, the reader turns the
// slots into level bytes, in the frames' order, smoothed as SmoothLevels smooths them. The walk
// waits only when the ring is full; on a single processor the two would take turns, so the scan
// then reads the levels itself (ProcessorsAvailable).

#include <atomic>
#include <cstdint>
#include <cstring>

#include "analysis/frame_header.h"
#include "analysis/frame_level.h"
#include "platform/thread.h"

// What a slot holds, by the code in its first byte: below kGivenLevel a Layer III frame's side
// information from behind its check word on, the code its form's kind (as if without a check
// word) and bands (LevelCode), written over the first byte of main_data_begin, which the level
// does not read (the blocks begin at bit 9 at the earliest); kGivenLevel a level that the walk read
// itself (a frame of another layer, or one whose bytes are not all at hand) in the second byte;
// kRetracted that the frame before is unknown after all (no frame followed it where it said).
constexpr uint8_t kGivenLevel = 64;
constexpr uint8_t kRetracted = 65;
inline uint8_t LevelCode(Layer3Form form) { return static_cast<uint8_t>((form.kind & ~1u) | form.bands << 3); }

// The bytes of a slot: the most side information a Layer III frame has behind its check word.
constexpr uint32_t kSlotBytes = 32;
static_assert(kLayer3Forms[0].bytes <= kSlotBytes && (kLayer3Forms[1].kind & 1) != 0 &&
              kLayer3Forms[6].first > 8);

struct LevelRing {
  // A power of two: 256 KB, which stay in the second-level caches, and room for the reader to
  // fall some 8000 frames behind now and then without the walk waiting.
  static constexpr uint32_t kSlots = 8192;
  // The walk tells the slots handed over, and the reader those it has read, a batch at a time:
  // each store sends its cache line to the other processor.
  static constexpr uint32_t kBatch = 64;

  alignas(64) std::atomic<uint32_t> handedOver{0};
  std::atomic<bool> ended{false};  // the walk hands over no more: handedOver is the last count
  alignas(64) std::atomic<uint32_t> taken{0};
  alignas(64) uint8_t sides[kSlots][kSlotBytes];
  // The reader's levels, one a frame, on a cache line of their own: written by the reader only,
  // read after it is joined.
  alignas(64) uint8_t* levels = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  bool outOfMemory = false;
  ThreadHandle thread{};
};

// Where the walk stands in the ring; it keeps this in its own frame, so in registers.
struct LevelHandOver {
  LevelRing* ring = nullptr;
  uint32_t handed = 0;  // slots filled
  uint32_t room = 0;    // the count up to which slots may be filled without asking the reader
};

// A ring with its reader running; false (and nothing to stop) when there is no memory or thread.
bool StartLevelReader(LevelHandOver& handOver);
// Tells the reader that the slots handed are all and waits for it; then the levels are the
// ring's. A reader stopped already is left alone.
void StopLevelReader(LevelHandOver handOver);
// Stops the reader if it runs and frees the ring, levels included.
void FreeLevelReader(LevelHandOver handOver);

// Waits until the reader has read a slot when handed slots fill the ring, and gives the new room.
// Out of line, as it is rare; by value, so that the walk's frame keeps its address to itself.
[[gnu::noinline]] uint32_t WaitForRoom(LevelRing* ring, uint32_t handed);

// The next slot to fill, once there is room for it.
[[gnu::always_inline]] inline uint32_t NextSlot(LevelHandOver& handOver) {
  if (handOver.handed == handOver.room) [[unlikely]] handOver.room = WaitForRoom(handOver.ring, handOver.handed);
  return handOver.handed & (LevelRing::kSlots - 1);
}

// The slot is filled: it is handed over with its batch.
[[gnu::always_inline]] inline void Filled(LevelHandOver& handOver, uint32_t slot, uint8_t code) {
  handOver.ring->sides[slot][0] = code;
  if (++handOver.handed % LevelRing::kBatch == 0) {
    handOver.ring->handedOver.store(handOver.handed, std::memory_order_release);
  }
}

// Hands over the side information of a Layer III frame of that form, whose body begins at body:
// kSlotBytes from behind the check word, if it has one, on.
[[gnu::always_inline]] inline void HandOverSide(LevelHandOver& handOver, const uint8_t* body,
                                                Layer3Form form) {
  const uint32_t slot = NextSlot(handOver);
#if defined(__x86_64__)
  // The reader holds copies of the slots from their last round: the walk asks for their lines to
  // be its own again two batches ahead, so that its stores do not wait for them.
  asm volatile("prefetchw %0"
               :
               : "m"(handOver.ring->sides[(slot + 2 * LevelRing::kBatch) & (LevelRing::kSlots - 1)][0]));
#endif
  std::memcpy(handOver.ring->sides[slot], body + (form.kind & 1) * kCheckWordLength, kSlotBytes);
  Filled(handOver, slot, LevelCode(form));
}

// Hands over a level read already, or kRetracted.
[[gnu::always_inline]] inline void HandOverCode(LevelHandOver& handOver, uint8_t code, uint8_t level) {
  const uint32_t slot = NextSlot(handOver);
  handOver.ring->sides[slot][1] = level;
  Filled(handOver, slot, code);
}
