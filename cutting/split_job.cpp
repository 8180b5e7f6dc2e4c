#include "cutting/split_job.h"

#include <algorithm>

#include "cutting/frame_copy.h"
#include "cutting/job_files.h"
#include "jobs/result_texts.h"
#include "platform/output_file.h"

namespace {

bool FrameCopied(void* context, uint32_t place);

struct Split {
  SplitJobBlock& block;
  NamedLock lock{};
  File input{};
  OutputFile output{};
  ProgressShown shown{};
  uint32_t copiedBefore = 0;  // frames of the pieces before the one being copied
  WorkReports reports{FrameCopied, this};
  uint8_t* buffer = nullptr;
};

// After each frame, told its place in the piece: the stop poll, then the frames of all the pieces
// copied before this one shown on one bar.
bool FrameCopied(void* context, uint32_t place) {
  Split& split = *static_cast<Split*>(context);
  if (PollStop(split.block.job, split.lock)) return false;
  split.reports.quietUntil = ShowProgress(split.shown, split.copiedBefore + place) - split.copiedBefore;
  return true;
}

// The piece's lead could not be made: error says why.
const char* LeadFailed(Split& split, const std::string& error) {
  split.block.leadError = error;
  split.block.readErrorCode = split.input.readError ? split.input.readErrorCode : 0;
  return kReadFailed;
}

bool WriteAll(File& file, const ByteString& bytes) {
  return bytes.empty() ||
         WriteFileBytes(file, bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
}

// The copied frames, their tags and lead around them; the header frame states the CRC of the
// audio bytes, taken as they go out, or read first for an output that cannot be written over.
const char* WriteFrames(Split& split, SplitPiece& piece, const ByteString& tagBefore,
                        const ByteString& tagAfter, PieceLead& lead) {
  SplitJobBlock& block = split.block;
  const SplitRequest& request = block.request;
  const FrameEntry* table = *block.frameTableRef;
  const bool headed = request.form != PieceForm::Raw;
  const bool overwritable = !split.output.direct;
  uint16_t crc = lead.builtCrc;
  if (headed && !overwritable &&
      !CrcOfCopiedBytes(split.input, table, piece.lead.copyFrom, piece.end, crc)) {
    return LeadFailed(split, kNotReadAgain);
  }
  if (headed) StatePieceHeader(request.source, piece.lead, crc, lead);
  piece.headerLength = static_cast<uint32_t>(lead.header.size());
  File& out = split.output.file;
  if (!WriteAll(out, tagBefore) || !WriteAll(out, lead.header) || !WriteAll(out, lead.built)) {
    return kCantWriteFile;
  }
  uint32_t endedAt = piece.lead.copyFrom;
  split.reports.quietUntil = 0;
  const char* result = CopyFrames(split.input, out, table, piece.lead.copyFrom, piece.end,
                                  CopyBuffer{split.buffer, kCopyChunkSize}, split.reports, endedAt,
                                  headed && overwritable ? &crc : nullptr,
                                  GapsOf(request.form));
  // Each frame showed the frames before it; after a complete copy this counts the last one too.
  ShowProgress(split.shown, split.copiedBefore + (endedAt - piece.lead.copyFrom));
  // The copy trusts the kernel with the bytes: what it copied is the loaded file's only if the
  // file is still that one now.
  if ((result == kDone || result == kCanceled) && !InputAsLoaded(split.input, block.inputStamp)) {
    return kReadFailed;
  }
  if (result != kDone) return result;
  if (!WriteAll(out, tagAfter)) return kCantWriteFile;
  if (headed && overwritable && !lead.header.empty()) {
    StatePieceHeader(request.source, piece.lead, crc, lead);
    if (!OverwriteFileBytes(out, tagBefore.size(), lead.header.data(),
                            static_cast<uint32_t>(lead.header.size()))) {
      return kCantWriteFile;
    }
  }
  return kDone;
}

// One piece, published whole; a stopped piece leaves nothing, as its header would state frames
// it does not hold.
const char* WritePiece(Split& split, SplitPiece& piece) {
  SplitJobBlock& block = split.block;
  const SplitRequest& request = block.request;
  PostWindowMessage(block.job.dialog, block.pieceMessage);
  if (piece.path.empty()) return kInvalidOutputFile;
  PieceLead lead{};
  std::string error;
  if (request.form != PieceForm::Raw &&
      !MakePieceLead(split.input, *block.frameTableRef, request.source, piece.lead, piece.end, lead,
                     error)) {
    return LeadFailed(split, error);
  }
  if (const char* failure = OpenJobOutput(split.output, piece.path.c_str(), request.replaceLinks,
                                          block.job, block.inputStamp)) {
    return failure;
  }
  const ByteString none;
  const ByteString cueTag = request.tags == PieceTags::Cue ? MakeId3v24Tag(piece.tag) : none;
  const bool copied = request.tags == PieceTags::Copy;
  const char* result = WriteFrames(split, piece,
                                   copied ? request.source.id3v2 : cueTag,
                                   copied ? request.source.endTags : none, lead);
  if (result == kCanceled) return result;
  return PublishJobOutput(split.output, block.job, split.lock, result, request.keepExisting);
}

const char* RunSplit(Split& split) {
  SplitJobBlock& block = split.block;
  std::vector<SplitPiece>& pieces = block.request.pieces;
  if (const char* ended = BeginJob(block.job, split.lock)) return ended;
  if (block.inputPath[0] == '\0') return kInvalidInputFile;
  split.buffer = NewCopyBuffer();
  if (split.buffer == nullptr) return kNotEnoughMemory;
  if (const char* failure = OpenLoadedInput(split.input, block.inputPath, block.inputStamp)) {
    return failure;
  }
  uint64_t total = 0;
  for (const SplitPiece& piece : pieces) total += piece.end - piece.lead.copyFrom;
  SetUpProgressBar(block.job);
  split.shown = ProgressShown{block.job.progressBar, block.job.percentText,
                              static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)),
                              kQuietFrames};
  for (block.piece = 0; block.piece < pieces.size(); ++block.piece) {
    SplitPiece& piece = pieces[block.piece];
    const char* result = WritePiece(split, piece);
    DiscardOutputFile(split.output);  // a piece that was published has nothing left to discard
    if (result != kDone) return result;
    split.copiedBefore += piece.end - piece.lead.copyFrom;
  }
  return kDone;
}

}  // namespace

bool PlanPieceLeads(File& input, const FrameEntry* table, uint32_t frameCount,
                    SplitRequest& request, size_t& failed, std::string& error,
                    bool (*keepGoing)()) {
  for (failed = 0; failed < request.pieces.size(); ++failed) {
    if (keepGoing != nullptr && !keepGoing()) return false;
    SplitPiece& piece = request.pieces[failed];
    if (!PlanPieceLead(input, table, frameCount, request.source, piece.begin, piece.end,
                       piece.from, piece.to, request.form == PieceForm::Gapless, piece.lead,
                       error)) {
      return false;
    }
    if (request.form == PieceForm::Raw) piece.lead.delay = piece.lead.padding = 0;
    piece.begin = piece.lead.begin;
    piece.end = piece.lead.end;
  }
  return true;
}

unsigned SplitJob(void* splitJobBlock) {
  auto& block = *static_cast<SplitJobBlock*>(splitJobBlock);
  Split split{block};
  block.piece = 0;
  block.leadError.clear();
  block.readErrorCode = 0;
  const char* result = RunSplit(split);
  CloseFile(split.input);
  DiscardOutputFile(split.output);
  DeleteCopyBuffer(split.buffer);
  EndJob(block.job, split.lock, result);
  return 1;
}
