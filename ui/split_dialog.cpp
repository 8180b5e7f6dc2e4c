/*
 * Plans a split of the loaded file while the user chooses how to make it. A change of a choice
 * reads the boxes again, rebuilds the pieces and the request in app.splitDialog, and shows either
 * the list of pieces or the reason why there is none. Enter ends the dialog with 1 only when the
 * last plan stood, and the main dialog then moves the request into the split job; no piece is
 * written here. The record's ready flag is off while the code itself changes boxes, so that
 * half-set choices are not planned.
 */
#include "ui/split_dialog.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "analysis/pauses.h"
#include "analysis/playing_time.h"
#include "analysis/time_texts.h"
#include "cutting/piece_lead.h"
#include "cutting/piece_names.h"
#include "cutting/split_plan.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"
#include "ui/cut_notes.h"
#include "ui/file_choosers.h"
#include "ui/result_box.h"
#include "ui/strip_control.h"

namespace {

constexpr FileFilter kCueFilters[] = {{"CUE Sheet", "*.cue"}, {"All Files", "*.*"}};
const FileChooser kCueChooser{"Open CUE Sheet", kCueFilters, 2, "cue", true, false};

// What the dialog shows when it opens: the split at pauses that splits a recording with pauses
// on one Enter.
constexpr const char* kDefaultDecibels = "-50";
constexpr const char* kDefaultSeconds = "2";
constexpr const char* kDefaultParts = "2";
constexpr const char* kDefaultEvery = "5:00";

// PlanChoices tests the first three and takes the CUE sheet when none of them is checked.
constexpr int kWays[] = {IDC_SPLIT_PAUSES, IDC_SPLIT_PARTS, IDC_SPLIT_EVERY, IDC_SPLIT_CUE};
constexpr int kTagButtons[] = {IDC_SPLIT_TAGS_NONE, IDC_SPLIT_TAGS_COPY, IDC_SPLIT_TAGS_CUE};
// The boxes whose change plans anew.
constexpr int kChoiceBoxes[] = {IDC_SPLIT_DECIBELS, IDC_SPLIT_SECONDS, IDC_SPLIT_PART_COUNT,
                                IDC_SPLIT_LENGTH,   IDC_SPLIT_CUE_PATH, IDC_SPLIT_FOLDER,
                                IDC_SPLIT_NAME};

template <size_t n>
bool Holds(const int (&ids)[n], int id) {
  for (int each : ids) {
    if (each == id) return true;
  }
  return false;
}

// Numbers and times are read through the same path-sized buffer as the paths.
std::string BoxText(WindowHandle dialog, int id) {
  char text[kPathSize];
  ReadEditLine(GetDialogItem(dialog, id), text, kPathSize);
  return text;
}

bool Checked(WindowHandle dialog, int id) {
  return ReadCheckState(GetDialogItem(dialog, id)) == kChecked;
}

// One button of a group checked, the others not, as a click on it leaves them.
template <size_t n>
void CheckOne(WindowHandle dialog, const int (&group)[n], int id) {
  for (int each : group) SetCheckState(GetDialogItem(dialog, each), each == id ? kChecked : kUnchecked);
}

// A whole number of 1 or more, as typed.
bool ReadCount(const std::string& text, uint32_t& count) {
  // Nine digits at most keep the value, up to 999999999, within 32 bits, and the digits-only test
  // leaves std::stoul nothing to throw on and no sign to accept. "007" reads as 7; "0" gets past
  // this test and is refused by the last line.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  count = static_cast<uint32_t>(std::stoul(text));
  return count > 0;
}

bool ReadDecibels(const std::string& text, double& decibels) {
  char* end = nullptr;
  // The end pointer must reach the end of the text, so "-50dB" is refused. Empty text would pass
  // that comparison and needs its own test. The two bounds also refuse a NaN and "-inf", which
  // strtod accepts.
  decibels = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && decibels <= 0 && decibels > -1000;
}

// The plan of the choices the boxes hold now, the pauses it splits at for the strip.
bool PlanChoices(WindowHandle dialog, AppRecord& app, std::vector<FrameRange>& pauseMarks,
                 std::string& error) {
  // The earlier plan is dropped before anything can fail, so an early return leaves none of its
  // pieces or its request behind.
  SplitDialogState& state = app.splitDialog;
  state.pieces.clear();
  state.request = SplitRequest{};
  const FrameEntry* table = app.frameTable;
  const uint32_t count = app.streamInfo.frameCount;
  if (table == nullptr || count == 0) {
    error = "no file is loaded";
    return false;
  }
  SplitRequest& request = state.request;
  // Stays open until the end of the planning because RequestPieces is given it too; both ways out
  // below close it.
  File file{};
  const bool read = OpenFileForReading(file, app.inputPath) &&
                    ReadPieceSource(file, app.streamInfo, app.vbrHeader, request.source);
  // Pieces begin at the first audio frame. With one frame in the table and firstAudio 1, nothing
  // is left to split.
  const uint32_t first = request.source.firstAudio;
  if (!read || first >= count) {
    CloseFile(file);
    error = read ? "no audio frame behind the header frame" : "the file cannot be read again";
    return false;
  }
  std::string note;  // the list tells no frame that the file cuts short
  // Each way of splitting below plans from first up to end, not up to count.
  const uint32_t end = PieceFrameCount(table, count, app.inputStamp, note);
  const uint64_t origin = TimelineOrigin(table, app.vbrHeader);
  const bool byCue = Checked(dialog, IDC_SPLIT_CUE);
  std::vector<PlannedPiece> planned;
  // Stays empty unless the split is by a CUE sheet, yet ListPieces and RequestPieces are given it
  // either way.
  CueSheet sheet;
  bool byFrames = false;
  bool made = false;
  // The texts are checked one after the other, so the error names the first that is wrong, and
  // made stays false until a plan is tried.
  if (Checked(dialog, IDC_SPLIT_PAUSES)) {
    double decibels = 0;
    uint64_t length = 0;
    if (!ReadDecibels(BoxText(dialog, IDC_SPLIT_DECIBELS), decibels)) {
      error = "the level of a pause: a number of dB below 0, as -50";
    } else if (!ReadTimeText(BoxText(dialog, IDC_SPLIT_SECONDS), length) || length == 0) {
      error = std::string("the length of a pause: ") + kTimeTextForm;
    } else if (!app.streamInfo.hasLevels) {
      error = "the file was loaded without its levels";
    } else {
      const std::vector<Pause> pauses =
          FindPauses(table, FrameLevels(table, count), first, end, origin, {decibels, length});
      // A mark ends one past the pause's last frame: a pause of frames 100 to 149 becomes {100,
      // 150}. The marks are collected before the pieces are planned, so the strip shows the pauses
      // even when that plan fails.
      for (const Pause& pause : pauses) pauseMarks.push_back({pause.firstFrame, pause.lastFrame + 1});
      made = PlanAtPauses(table, first, end, pauses, PausePoint::Middle, planned, error, origin);
    }
  } else if (Checked(dialog, IDC_SPLIT_PARTS)) {
    uint32_t parts = 0;
    made = ReadCount(BoxText(dialog, IDC_SPLIT_PART_COUNT), parts);
    if (!made) error = "the number of parts: a whole number from 1";
    // Skipped when the number was not read, which keeps the message set above.
    made = made && PlanParts(table, first, end, parts, planned, error, origin);
    byFrames = true;
  } else if (Checked(dialog, IDC_SPLIT_EVERY)) {
    uint64_t length = 0;
    made = ReadTimeText(BoxText(dialog, IDC_SPLIT_LENGTH), length);
    if (!made) error = std::string("the length of the pieces: ") + kTimeTextForm;
    made = made && PlanEvery(table, first, end, length, planned, error, origin);
  } else {
    const std::string path = BoxText(dialog, IDC_SPLIT_CUE_PATH);
    std::vector<uint64_t> starts;  // the first track starts with the stream
    std::vector<std::string> names;
    made = !path.empty() && ReadCueSheetFile(path, sheet, error);
    if (path.empty()) error = "no CUE sheet is chosen: choose one with \"Sheet...\"";
    // Starts at the second track: a sheet of three tracks gives two starts and two names, entry 0
    // of both belonging to track 2.
    for (size_t i = 1; made && i < sheet.tracks.size(); ++i) {
      starts.push_back(sheet.tracks[i].startTicks);
      names.push_back(CueStartName(sheet.tracks[i]));
    }
    made = made && PlanPiecesAtTimes(table, first, end, starts, names, planned, error, origin);
  }
  std::string pattern = BoxText(dialog, IDC_SPLIT_NAME);
  // An emptied name box falls back to the default for the chosen way.
  if (pattern.empty()) pattern = DefaultPieceName(byCue, app.streamInfo.layerNumber);
  // Kept in the record because the result box names this folder after the split.
  state.folder = BoxText(dialog, IDC_SPLIT_FOLDER);
  const PieceNaming naming{pattern, StemOf(app.inputPath), state.folder, kPieceNameTaken,
                           "give the names a field that tells them apart"};
  // The Gapless box counts only for a Layer III source; any other is split as Raw whatever the box
  // says.
  request.form = !request.source.isLayer3              ? PieceForm::Raw
                 : Checked(dialog, IDC_SPLIT_GAPLESS) ? PieceForm::Gapless
                                                      : PieceForm::Fresh;
  request.tags = Checked(dialog, IDC_SPLIT_TAGS_COPY)  ? PieceTags::Copy
                 : Checked(dialog, IDC_SPLIT_TAGS_CUE) ? PieceTags::Cue
                                                       : PieceTags::None;
  request.keepExisting = true;
  request.replaceLinks = true;  // a link at a piece's name never leads outside the folder
  std::vector<size_t> moved;  // the list shows the spans as their headers state them
  // Tested only while the plan still stands, so an earlier error is not overwritten by this one.
  if (made && request.tags == PieceTags::Cue && !byCue) {
    error = "tags from the CUE sheet need a split at a CUE sheet";
    made = false;
  }
  if (made && state.folder.empty()) {
    error = "no folder is given for the pieces";
    made = false;
  }
  // The order matters: ListPieces fills state.pieces, NamePieces names them, and RequestPieces
  // builds the request from the named pieces. The first step that fails stops the rest.
  made = made && ListPieces(planned, sheet, state.pieces) && NamePieces(naming, state.pieces, error) &&
         RequestPieces(file, app, sheet, byFrames, state.pieces, request, moved, error);
  CloseFile(file);
  return made;
}

// "1  0:00.000  3:05.250  album-01.mp3": number, start, length and name, a line a piece.
std::string PieceList(const AppRecord& app) {
  std::string list;
  for (const Piece& piece : app.splitDialog.pieces) {
    const uint64_t from = TimelineTicks(app.frameTable, app.vbrHeader, piece.from);
    const uint64_t to = TimelineTicks(app.frameTable, app.vbrHeader, piece.to);
    // The break goes before each piece but the first, so the list ends without an empty line.
    if (!list.empty()) list += "\r\n";
    // The third column is a length, not an end: a piece from 3:05.250 to 9:10.000 shows 6:04.750.
    list += std::to_string(piece.number) + "  " + ClockText(from, ClockForm::Milliseconds) + "  " +
            ClockText(to - from, ClockForm::Milliseconds) + "  " + piece.name;
  }
  return list;
}

// Plans anew and shows the outcome; planned and error are what Enter goes by later. The local
// pauses stay empty for the other ways of splitting, so leaving the split at pauses also takes its
// marks off the strip.
void Replan(WindowHandle dialog, AppRecord& app) {
  SplitDialogState& state = app.splitDialog;
  std::vector<FrameRange> pauses;
  state.error.clear();
  state.planned = PlanChoices(dialog, app, pauses, state.error);
  const std::string shown = state.planned ? PieceList(app) : Capitalised(state.error);
  SetControlText(GetDialogItem(dialog, IDC_SPLIT_PIECES), shown.c_str());
  MarkStripPauses(app, std::move(pauses));
}

void Init(WindowHandle dialog, AppRecord& app) {
  SplitDialogState& state = app.splitDialog;
  state.ready = false;  // the boxes' changes below plan nothing
  const auto set = [dialog](int id, const std::string& text) {
    SetControlText(GetDialogItem(dialog, id), text.c_str());
  };
  set(IDC_SPLIT_DECIBELS, kDefaultDecibels);
  set(IDC_SPLIT_SECONDS, kDefaultSeconds);
  set(IDC_SPLIT_PART_COUNT, kDefaultParts);
  set(IDC_SPLIT_LENGTH, kDefaultEvery);
  set(IDC_SPLIT_FOLDER, FolderOf(app.inputPath));
  set(IDC_SPLIT_NAME, DefaultPieceName(false, app.streamInfo.layerNumber));
  CheckOne(dialog, kWays, IDC_SPLIT_PAUSES);
  CheckOne(dialog, kTagButtons, IDC_SPLIT_TAGS_NONE);
  SetCheckState(GetDialogItem(dialog, IDC_SPLIT_GAPLESS), kChecked);
  state.ready = true;
  // One plan for all the defaults. Without it, planned and error would still be those of the
  // dialog's last opening.
  Replan(dialog, app);
}

// The names' default follows the way: with a CUE sheet, its tracks' titles. A template of the
// user's own stays.
void WayChosen(WindowHandle dialog, AppRecord& app) {
  const bool byCue = Checked(dialog, IDC_SPLIT_CUE);
  const int32_t layer = app.streamInfo.layerNumber;
  WindowHandle names = GetDialogItem(dialog, IDC_SPLIT_NAME);
  // The box is compared with the default of the opposite kind of way, the one a switch to or from
  // the CUE sheet leaves behind. Going from parts to a fixed length finds no match and keeps the
  // name.
  if (BoxText(dialog, IDC_SPLIT_NAME) == DefaultPieceName(!byCue, layer)) {
    // The new text would otherwise plan once by itself and again at the end.
    app.splitDialog.ready = false;
    SetControlText(names, DefaultPieceName(byCue, layer).c_str());
    app.splitDialog.ready = true;
  }
  Replan(dialog, app);
}

void ChooseSheet(WindowHandle dialog, AppRecord& app) {
  char path[kPathSize];
  ChooseOpenFile(dialog, kCueChooser, path, kPathSize, nullptr);
  // A chooser that gives no path changes nothing, neither the sheet nor the way.
  if (path[0] == '\0') return;
  // Off until the way is checked as well: the new path alone would be planned with the way chosen
  // before.
  app.splitDialog.ready = false;
  SetControlText(GetDialogItem(dialog, IDC_SPLIT_CUE_PATH), path);
  CheckOne(dialog, kWays, IDC_SPLIT_CUE);
  app.splitDialog.ready = true;
  WayChosen(dialog, app);
}

// Enter splits by a plan that stands; one that does not says why.
void Take(WindowHandle dialog, AppRecord& app) {
  if (!app.splitDialog.planned) {
    ShowMessageBox(dialog, Capitalised(app.splitDialog.error).c_str(), kInfosCaption);
    return;
  }
  // The pauses stay marked for the running split. The pieces and the folder stay in the record
  // too, where the result box reads them when the job ends.
  EndDialogWindow(dialog, 1);
}

// Ending with 0 makes the main dialog start no job; the request left in the record is reset by the
// next planning.
void Cancel(WindowHandle dialog, AppRecord& app) {
  MarkStripPauses(app, {});
  EndDialogWindow(dialog, 0);
}

void Command(WindowHandle dialog, AppRecord& app, uintptr_t wParam) {
  const int id = CommandId(wParam);
  // Changes of text are dealt with first and go no further. The list of pieces is not among
  // kChoiceBoxes: Replan writes it, and planning on its change would make Replan call for itself
  // again.
  if (CommandCode(wParam) == kEditChanged) {
    if (app.splitDialog.ready && Holds(kChoiceBoxes, id)) Replan(dialog, app);
    return;
  }
  if (id == kCommandOk) {
    Take(dialog, app);
  } else if (id == kCommandCancel) {
    Cancel(dialog, app);
  } else if (id == IDC_SPLIT_CUE_FILE) {
    ChooseSheet(dialog, app);
  } else if (Holds(kWays, id)) {
    WayChosen(dialog, app);
  } else if (Holds(kTagButtons, id) || id == IDC_SPLIT_GAPLESS) {
    // These choices leave the name template alone, so they plan directly instead of through
    // WayChosen.
    Replan(dialog, app);
  }
}

}  // namespace

intptr_t SplitDialogProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  AppRecord& app = appRecord;
  switch (message) {
    case kMessageInitDialog:
      Init(dialog, app);
      break;
    case kMessageCommand:
      Command(dialog, app, wParam);
      break;
    // Closing the window counts as Cancel, so the marks are cleared this way too.
    case kMessageClose:
      Cancel(dialog, app);
      break;
    default:
      break;
  }
  return 0;
}
