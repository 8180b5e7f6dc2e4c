// What a piece's lead tells of itself.

#include "cutting/piece_lead.h"

#include <gtest/gtest.h>

#include <string>


namespace {

// Checks the wording of a lead against whole strings, from a piece with no header frame to one
// primed by source frames, silence and a frame of borrowed bytes together.
TEST(LeadTextTest, SaysWhatPrimesTheFirstFrame) {
  struct Row {
    uint32_t headerLength;
    // The frame that carries borrowed bytes counts among the built ones: 3 built with 12 bytes
    // carried reads as 2 frames of silence and one carrier.
    Priming lead;  // copyFrom, built, carried, delay, padding
    // Exclusive end of the priming frames: copyFrom 7 with begin 10 names frames 7-9, and equal
    // values name none.
    uint32_t begin;
    const char* text;
  };
  const Row rows[] = {
      {0, {10, 0, 0, 0, 0}, 10, ""},  // no header frame: nothing to tell
      {208, {10, 0, 0, 0, 529}, 10, ", behind a header frame of 208 bytes that states them"},
      {208, {9, 0, 0, 0, 529}, 10,
       ", behind a header frame of 208 bytes that states them; frame 9 before them primes the "
       "decoder"},
      {208, {7, 1, 300, 0, 529}, 10,
       ", behind a header frame of 208 bytes that states them; frames 7-9 before them prime the "
       "decoder, after a frame that carries the 300 bytes they borrow"},
      {208, {0, 2, 0, 0, 529}, 0,
       ", behind a header frame of 208 bytes that states them, after 2 frames of silence"},
      {208, {1, 3, 12, 0, 529}, 2,
       ", behind a header frame of 208 bytes that states them; frame 1 before them primes the "
       "decoder, after 2 frames of silence and a frame that carries the 12 bytes they borrow"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LeadText(row.headerLength, row.lead, row.begin), row.text);
  }
}

}  // namespace
