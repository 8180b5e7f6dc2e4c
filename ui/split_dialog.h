#pragma once
// The Split dialog (IDD_SPLIT) that the main window's "Split..." button opens: where the loaded
// file's pieces start (at pauses, in N parts, every T, at a CUE sheet's tracks), the folder they
// go into, their names, gapless or not and their tags, and the pieces this makes listed as the
// options change. Enter takes the plan: the main window then starts the split job with it.

#include <cstdint>
#include <string>
#include <vector>

#include "cutting/split_job.h"
#include "platform/window.h"
#include "ui/split_pieces.h"

struct AppRecord;

// Why a piece's name is refused when a file has it: the window never replaces one.
constexpr const char* kPieceNameTaken = "a file has that name; choose another folder or names";

struct SplitDialogState {
  bool ready;                 // its boxes are filled: each change plans anew
  bool planned;               // the plan below stands
  std::string error;          // why not
  std::vector<Piece> pieces;  // as planned, their leads included
  SplitRequest request;       // for the split job
  std::string folder;         // where the pieces go
  bool started;               // the window started the split job that runs, with this plan
};

// The procedure of IDD_SPLIT, acting on the one record; the dialog ends with 1 when Enter took a
// plan that stands, 0 when it was cancelled.
intptr_t SplitDialogProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

