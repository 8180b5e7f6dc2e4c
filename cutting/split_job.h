#pragma once
// The split job: pieces of the loaded file, one after the other, each a run of its frames with
// what goes around it (a tag, a header frame that states the piece, the frames that prime a
// gapless piece's decoder), each published whole. One lock, one stop and one progress over all
// the pieces; the dialog is told as each piece begins. The command line's split and its cut with
// a fresh header start it; so may any front end, with a plain request.

#include <cstdint>
#include <string>
#include <vector>

#include "cutting/frame_copy.h"
#include "cutting/id3v2_tag.h"
#include "cutting/piece_lead.h"
#include "jobs/job_control.h"

// What a piece holds besides its frames: nothing (Raw), a header frame that states it (Fresh),
// and the frames that prime its decoder too (Gapless). Layers I and II are cut Raw.
enum class PieceForm : uint8_t { Raw, Fresh, Gapless };
// A raw piece is the source's byte run; a piece with a header frame holds frames alone, so that
// the bytes and the table of contents it states are its own.
constexpr Gaps GapsOf(PieceForm form) { return form == PieceForm::Raw ? Gaps::Kept : Gaps::Left; }
// The tag before a piece: none, the source's own (its ID3v1 after the piece too), or an ID3v2.4
// tag of the piece's CUE track.
enum class PieceTags : uint8_t { None, Copy, Cue };

struct SplitPiece {
  uint32_t begin, end;  // its own frames, begin to end - 1; none the source's header frame
  uint64_t from, to;    // gapless: the samples it gives, as PlanPieceLead takes them; to 0 for
                        // its frames' span. PlanPieceLeads sets its frames to those that hold them
  Priming lead;         // where its copy starts, what it builds and states (PlanPieceLeads)
  std::string path;
  PieceTag tag;         // with PieceTags::Cue
  // Out: the bytes of its header frame (0 for none), set before the next piece begins.
  uint32_t headerLength;
};

struct SplitRequest {
  std::vector<SplitPiece> pieces;
  PieceSource source;
  PieceForm form;
  PieceTags tags;
  bool keepExisting;  // a file at a piece's name is never replaced
  bool replaceLinks;  // a symbolic link at a piece's name is replaced, not followed
};

// Plans every piece's lead as its form asks, before anything is written: a gapless one reads how
// far the frames before each piece reach. False with the index of the piece that cannot be given
// gapless and the reason; false with no reason as soon as keepGoing (asked before each piece,
// when given) says no, so that a stop is answered while thousands of pieces are planned.
bool PlanPieceLeads(File& input, const FrameEntry* table, uint32_t frameCount,
                    SplitRequest& request, size_t& failed, std::string& error,
                    bool (*keepGoing)() = nullptr);

// Exactly what the split job reads and writes: the loaded file's path, its stamp and its frame
// table, the request, and the message it posts to the dialog as each piece begins (before its
// output is opened). job.text is the result text on exit; piece the index of the piece it ended
// in (the count of pieces once all are done), leadError why that piece's lead could not be made
// ("" when it was), and readErrorCode the system's code for the read of the input that failed
// then (0 for none).
struct SplitJobBlock {
  JobBlock job;
  char inputPath[kPathSize];
  FileStamp inputStamp;
  FrameEntry* const* frameTableRef;  // the record's member, so it leads to the current table
  SplitRequest request;
  uint32_t pieceMessage;
  uint32_t piece;
  std::string leadError;
  uint32_t readErrorCode;
};

// The worker routine; its parameter is a SplitJobBlock. It always returns 1.
unsigned SplitJob(void* splitJobBlock);
