/*
 * Carries a split from its plan to a request that the split job can run. ListPieces makes one
 * record per planned piece, NamePieces gives each its name and path, and RequestPieces copies
 * those into the request and writes the planned leads back into the records. The records and the
 * request's pieces are matched by index alone, so the vector must keep its order from the first
 * step until DiagnosePieceFailure looks up the piece a job ended in. A step that returns false can
 * leave its output partly filled.
 */
#include "ui/split_pieces.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "analysis/playing_time.h"
#include "cutting/piece_names.h"
#include "ui/app_record.h"
#include "ui/cut_notes.h"
#include "ui/diagnosis.h"
#include "ui/file_probes.h"

namespace {

// A CUE sheet is text of a few kilobytes; anything larger than this is no sheet.
constexpr uint32_t kLargestSheet = 1 << 20;

bool Going(KeepGoing keepGoing) { return keepGoing == nullptr || keepGoing(); }

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

std::string Which(const Piece& piece) {
  return "piece " + std::to_string(piece.number) + " (" + piece.path + ")";
}

}  // namespace

// Only a regular file is read: its open never waits (a FIFO with no writer, a terminal), and a
// directory or a device is refused at once, with the system's reason.
bool ReadCueSheetFile(const std::string& path, CueSheet& sheet, std::string& error) {
  File in{};
  if (!OpenFileForReading(in, path.c_str())) {
    const std::string why = WhyNotReadable(path);
    error = path + ": cannot be read" + (why.empty() ? "" : " (" + why + ")");
    return false;
  }
  // One byte more than a sheet may have tells one that is too large, also one that grows.
  std::string text(kLargestSheet + 1, '\0');
  const uint32_t got = ReadFileBytes(in, text.data(), kLargestSheet + 1);
  // Kept before the close, so that the test below doesn't depend on what closing leaves in the
  // File.
  const bool failed = in.readError;
  CloseFile(in);
  // Tested before the size and the parse: a read that broke off would otherwise pass for a shorter
  // sheet.
  if (failed) {
    error = path + ": cannot be read";
    return false;
  }
  if (got > kLargestSheet) {
    error = path + ": too large for a CUE sheet (more than 1 MiB)";
    return false;
  }
  // Without this the parser would also get the zero bytes that fill the rest of the buffer.
  text.resize(got);
  if (!ReadCueSheet(text, sheet, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  // Ends just behind the last separator: 7 for "/music/song.mp3", of which the first 6 characters,
  // "/music", are returned. A bare name has no separator and ends at 0.
  size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  if (end == 0) return ".";
  // The separator stays where it is all there is of the folder: "/" of "/song.mp3".
  return end == 1 ? path.substr(0, 1) : path.substr(0, end - 1);
}

// The folder must not be empty, as its last character is read. A folder that ends in a separator
// gets no second one: "/" and "a.mp3" give "/a.mp3".
std::string PiecePath(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  return IsSeparator(folder.back()) ? folder + name : folder + "/" + name;
}

// Appends to pieces, so the caller passes an empty vector if pieces[i] is to stand for planned[i].
bool ListPieces(const std::vector<PlannedPiece>& planned, const CueSheet& sheet,
                std::vector<Piece>& pieces, KeepGoing keepGoing) {
  pieces.reserve(planned.size());
  for (size_t i = 0; i < planned.size(); ++i) {
    if (!Going(keepGoing)) return false;
    // The samples stay 0 until RequestPieces plans the leads, and name and path stay empty until
    // NamePieces.
    Piece piece{static_cast<uint32_t>(i + 1), planned[i].begin, planned[i].end,
                planned[i].startTicks, 0, 0, "", "", "", ""};
    // A track's own number replaces the count: if the sheet's first track is number 5, the first
    // piece is 5. Pieces beyond the sheet's tracks keep their position as number and have no
    // title.
    if (i < sheet.tracks.size()) {
      piece.number = sheet.tracks[i].number;
      piece.title = sheet.tracks[i].title;
      piece.performer = sheet.tracks[i].performer;
    }
    pieces.push_back(piece);
  }
  return true;
}

bool NamePieces(const PieceNaming& naming, std::vector<Piece>& pieces, std::string& error,
                KeepGoing keepGoing) {
  // Points into the vector, which holds because the loop changes its elements but never adds or
  // removes one.
  std::map<std::u32string, const Piece*> taken;
  for (Piece& piece : pieces) {
    if (!Going(keepGoing)) return false;
    if (!ExpandPieceName(naming.pattern, {naming.stem, piece.number, piece.title, piece.performer},
                         piece.name, error)) {
      return false;
    }
    piece.path = PiecePath(naming.folder, piece.name);
    const std::string which = Which(piece);
    // A path of kPathSize - 1 bytes still passes; one of kPathSize is refused.
    if (piece.path.size() >= kPathSize) {
      error = which + ": a path longer than " + std::to_string(kPathSize - 1) + " bytes";
      return false;
    }
    // When the key is there already, emplace changes nothing and returns the earlier entry, which
    // is how the message can name the first piece. Names that differ can share a key, hence the
    // two wordings below.
    const auto [other, added] = taken.emplace(NameKey(piece.name, kSystemNameComparison), &piece);
    if (!added) {
      const Piece& first = *other->second;
      error = which + ": " +
              (first.name == piece.name
                   ? std::string("another piece has that name too")
                   : "this system takes it for the name of piece " + std::to_string(first.number) +
                         ", " + first.name + ", as it tells no letter case apart") +
              "; " + naming.nameHint;
      return false;
    }
    // A null keptReason skips the look at the disk, and a file of that name is then no obstacle
    // here.
    if (naming.keptReason != nullptr && FileExists(piece.path)) {
      error = which + ": " + naming.keptReason;
      return false;
    }
  }
  return true;
}

bool RequestPieces(File& input, const AppRecord& app, const CueSheet& sheet, bool byFrames,
                   std::vector<Piece>& pieces, SplitRequest& request, std::vector<size_t>& moved,
                   std::string& error, KeepGoing keepGoing) {
  // The last track's number serves as the total in the tags, not the count of tracks: a sheet with
  // tracks 5 to 8 gives 8.
  const uint32_t tracks = sheet.tracks.empty() ? 0 : sheet.tracks.back().number;
  // A plan by times gives each gapless piece the samples from its start to the next one's, each
  // the sample nearest to its time; a plan by frames, or of equal parts to a frame, the frames'.
  const auto sampleAt = [&app](uint64_t ticks) {
    return NearestSample(app.frameTable, app.vbrHeader, ticks);
  };
  request.pieces.reserve(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    const uint64_t from = byFrames ? 0 : sampleAt(piece.startTicks);
    // The end is worked out from the same ticks as the next piece's start, so neighbouring pieces
    // meet at one sample with none lost or given twice.
    const uint64_t to = byFrames              ? 0
                        : i + 1 < pieces.size() ? sampleAt(pieces[i + 1].startTicks)
                                                : UINT64_MAX;  // the source's last sample
    request.pieces.push_back(
        {piece.begin, piece.end, from, to, Priming{}, piece.path,
         PieceTag{piece.title, piece.performer, sheet.title, piece.number, tracks}, 0});
  }
  size_t failed = 0;
  if (!PlanPieceLeads(input, app.frameTable, app.streamInfo.frameCount, request, failed, error,
                      keepGoing)) {
    // An empty error means keepGoing said no, and it stays empty so that the caller can tell a
    // stop from a failure.
    if (!error.empty()) error = Which(pieces[failed]) + ": " + error;
    return false;
  }
  // Reached only when every lead is planned, so after a failure the records still hold the frames
  // of the plan.
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Priming& lead = request.pieces[i].lead;
    pieces[i].begin = lead.begin;
    pieces[i].end = lead.end;
    pieces[i].from = lead.from;
    pieces[i].to = lead.to;
    // Holds the index into pieces, not the piece's number, which a sheet may set differently.
    if (lead.snapped) moved.push_back(i);
  }
  return true;
}

Diagnosis DiagnosePieceFailure(const AppRecord& app, const std::vector<Piece>& pieces,
                               const std::string& result, const char* keptReason,
                               const std::string& stopReason) {
  const SplitJobBlock& split = app.splitBlock;
  // Keeps an index past the end on the last piece: with 3 pieces, 3 becomes 2. The vector must not
  // be empty, since size() - 1 would then wrap round and limit nothing.
  const Piece& piece = pieces[std::min<size_t>(split.piece, pieces.size() - 1)];
  const std::string input = split.inputPath;
  if (!split.leadError.empty()) {
    return {input, LeadFailureText(input, split.leadError, split.readErrorCode, split.inputStamp,
                                   app.frameTable, app.streamInfo.frameCount, piece.end)};
  }
  const CutCase cut{input, piece.path, "", keptReason, split.inputStamp, stopReason,
                    app.frameTable, app.streamInfo.frameCount, piece.end};
  return DiagnoseCut(cut, result);
}
