#pragma once
// The steps of a split that every front end takes between its plan and the split job: the
// planned pieces with their CUE tracks, their names and paths in the folder, and the request
// with each piece's lead planned. trimmox-cli split and the window's Split dialog both take them;
// each front end reads its own way of saying where the pieces start.

#include <cstdint>
#include <string>
#include <vector>

#include "cutting/cue_sheet.h"
#include "cutting/split_job.h"
#include "cutting/split_plan.h"
#include "ui/diagnosis.h"
#include "platform/file.h"

struct AppRecord;

struct Piece {
  uint32_t number;
  uint32_t begin, end;  // frames of the table
  uint64_t startTicks;  // where a plan by time starts it, after the first audio frame's start
  uint64_t from, to;    // the samples it gives, as its lead was planned (Priming)
  std::string title, performer;
  std::string name, path;
};

// Asked between pieces where thousands of them may be handled; null: always on.
using KeepGoing = bool (*)();

// A CUE sheet of a regular file (its open never waits on a FIFO), read and parsed; false with the
// reason, which names the file.
bool ReadCueSheetFile(const std::string& path, CueSheet& sheet, std::string& error);

// The folder of a file's path ("/music" of "/music/song.mp3", "." for a bare name).
std::string FolderOf(const std::string& path);
// The path of a piece of that name in the folder ("." is the current folder, named no further).
std::string PiecePath(const std::string& folder, const std::string& name);

// The planned pieces numbered from 1, or by the sheet's tracks with their titles and performers.
// False when keepGoing says no.
bool ListPieces(const std::vector<PlannedPiece>& planned, const CueSheet& sheet,
                std::vector<Piece>& pieces, KeepGoing keepGoing = nullptr);

// How the pieces are named and what a taken name does: keptReason, when not null, refuses a
// piece whose name a file has (the front end's words for it); nameHint ends the reason when two
// pieces come to one name ("give --name a field that tells them apart").
struct PieceNaming {
  std::string pattern;  // ExpandPieceName's
  std::string stem;     // the input's
  std::string folder;
  const char* keptReason;
  const char* nameHint;
};
// Every piece's name and path, each its own, as the system compares names. False with the reason,
// which names the piece, or with none when keepGoing says no.
bool NamePieces(const PieceNaming& naming, std::vector<Piece>& pieces, std::string& error,
                KeepGoing keepGoing = nullptr);

// The request's pieces, frames, names and tags, each lead planned from input, and the pieces
// given the frames and samples their leads take; byFrames for a plan by frames (the pieces give
// their frames' samples), otherwise each gapless piece gives the samples from its start to the
// next one's. The request's form, tags and source are set before. A piece whose span its header
// cannot state exactly is named in `moved`. False with the reason, which names the piece, or with
// none when keepGoing says no.
bool RequestPieces(File& input, const AppRecord& app, const CueSheet& sheet, bool byFrames,
                   std::vector<Piece>& pieces, SplitRequest& request, std::vector<size_t>& moved,
                   std::string& error, KeepGoing keepGoing = nullptr);

// Why the split job (app.splitBlock) failed at the piece it ended in, of those planned: the lead
// that could not be made, about the input; else the piece's cut, about its file. keptReason and
// stopReason as for DiagnoseCut.
Diagnosis DiagnosePieceFailure(const AppRecord& app, const std::vector<Piece>& pieces,
                               const std::string& result, const char* keptReason,
                               const std::string& stopReason);
