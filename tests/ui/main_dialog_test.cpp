// The main dialog procedure driven on the recording window, as a user drives the window.

#include "ui/main_dialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "jobs/named_lock.h"
#include "platform/named_mutex.h"
#include "res/resource_ids.h"
#include "tests/support/frame_writer.h"
#include "tests/support/helper_process.h"
#include "tests/support/job_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_main.h"
#include "ui/about_box.h"
#include "ui/file_probes.h"

namespace {

using fixture::Frames;
using fixture::kCbr128;

// The controls a busy state changes, with their state while loading and while cutting.
struct BusyRow {
  int controlId;
  bool enabledWhileLoading;
  bool enabledWhileCutting;
};

// While a job runs, the button that started it stays enabled because it becomes that job's "Stop":
// IDC_INPUT_FILE for a load, IDC_GO for a cut. IDC_ABOUT works in both states and the other rows
// are locked in both. Idle needs no column, since ExpectIdle wants every row enabled.
constexpr BusyRow kBusyRows[] = {
    {IDC_INPUT_PATH, false, false}, {IDC_OUTPUT_PATH, false, false},
    {IDC_BEGIN, false, false},      {IDC_END, false, false},
    {IDC_EXIT, false, false},       {IDC_OUTPUT_FILE, false, false},
    {IDC_GO, false, true},          {IDC_INPUT_FILE, true, false},
    {IDC_BY_FRAME, false, false},   {IDC_BY_TIME, false, false},
    {IDC_ABOUT, true, true},
};

// The members are public because CloseDuringALoad, a free function, reaches into the fixture.
class MainDialogTest : public testing::Test {
 public:
  // Declared first for two reasons: song's initializer calls dir.File, and members are destroyed
  // in reverse order, so the directory is removed after the harness is gone.
  TempDir dir;
  JobHarness jobs;
  // A reference into jobs, so it has to be declared after it.
  AppRecord& app = jobs.app;
  std::string song = dir.File("song.mp3");

  // 100 frames of 417 bytes, 1152 samples each at 44100 Hz, last 100 * 1152 / 44100 = 2.612 s. The
  // tests below count on these figures.
  void SetUp() override { fixture::WriteBytes(song, Frames(kCbr128, 100)); }

  // "Input File" on held.mp3, for a load that runs until the test stops it.
  void StartHeldLoad() {
    // A name other than song's lets a test tell the file being loaded from the one loaded before
    // it.
    const std::string path = dir.File("held.mp3");
    fixture::WriteBytes(path, Frames(kCbr128, 100));
    // The hold is set before the command, because the command starts the job at once.
    jobs.HoldUntilStopped(JobKind::Load);
    recording::SetChoice(path);
    recording::Command(IDC_INPUT_FILE);
  }

  // The state after a job has ended in whatever way: all controls of the table usable, both
  // captions back from "Stop", and the percentage and progress bar reset.
  void ExpectIdle() {
    for (const BusyRow& row : kBusyRows) EXPECT_TRUE(recording::IsEnabled(row.controlId)) << row.controlId;
    EXPECT_EQ(recording::ControlText(IDC_INPUT_FILE), "Input File");
    EXPECT_EQ(recording::ControlText(IDC_GO), "Go !");
    EXPECT_EQ(recording::ControlText(IDC_PERCENT), "");
    EXPECT_EQ(recording::ProgressPosition(), 0);
  }
};

// The window as it opens, before any command: Frame mode is the default, there is no table yet,
// and both locks are already held, not first taken when a job starts.
TEST_F(MainDialogTest, AtFirstSight) {
  EXPECT_EQ(recording::ControlText(IDC_GO), "Go !");
  EXPECT_EQ(recording::CheckState(IDC_BY_FRAME), kChecked);
  EXPECT_EQ(recording::CheckState(IDC_BY_TIME), kUnchecked);
  EXPECT_EQ(app.streamInfo.frameCount, 0u);
  EXPECT_EQ(app.frameTable, nullptr);
  EXPECT_FALSE(app.loadRunning || app.cutRunning);
  EXPECT_NE(app.cutLock.handle, nullptr);
  EXPECT_NE(app.loadLock.handle, nullptr);
}

// Runs a load and then a cut, each held until stopped, and checks the table while the job runs and
// the idle state after it. Stopping is a second press of the button that started the job.
TEST_F(MainDialogTest, TheBusyStatesControlByControl) {
  StartHeldLoad();
  ASSERT_TRUE(app.loadRunning);
  for (const BusyRow& row : kBusyRows) {
    EXPECT_EQ(recording::IsEnabled(row.controlId), row.enabledWhileLoading) << row.controlId;
  }
  EXPECT_EQ(recording::ControlText(IDC_INPUT_FILE), "Stop");
  recording::Command(IDC_INPUT_FILE);  // "Stop"
  jobs.WaitForJob();
  ExpectIdle();
  // The cut needs a loaded file, and the load stopped above left none.
  ASSERT_EQ(jobs.Load(song), "Done");
  // The end of a range is exclusive, so 100 is the highest value a file of 100 frames accepts.
  recording::SetEditText(IDC_END, "100");
  recording::SetChoice(dir.File("out.mp3"));
  recording::Command(IDC_OUTPUT_FILE);
  // Set after the load has finished and before "Go !", so that it is the cut that is held.
  jobs.HoldUntilStopped(JobKind::Cut);
  recording::Command(IDC_GO);
  ASSERT_TRUE(app.cutRunning);
  for (const BusyRow& row : kBusyRows) {
    EXPECT_EQ(recording::IsEnabled(row.controlId), row.enabledWhileCutting) << row.controlId;
  }
  EXPECT_EQ(recording::ControlText(IDC_GO), "Stop");
  recording::Command(IDC_GO);
  jobs.WaitForJob();
  EXPECT_EQ(recording::MessageBoxes().back(), "Canceled");
  ExpectIdle();
}

TEST_F(MainDialogTest, StopDuringALoad) {
  ASSERT_EQ(jobs.Load(song), "Done");
  const std::string shown = recording::ControlText(IDC_FRAMES);
  // Drops what the first load recorded, because the boxes are compared below as a whole list.
  recording::Clear();
  StartHeldLoad();
  EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), dir.File("held.mp3"));
  recording::Command(IDC_INPUT_FILE);
  jobs.WaitForJob();
  EXPECT_EQ(recording::MessageBoxes(), std::vector<std::string>{"Canceled"});
  EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), "");
  EXPECT_EQ(recording::ControlText(IDC_INPUT_FILE), "Input File");
  EXPECT_EQ(recording::ControlText(IDC_FRAMES), shown);  // the earlier file's statics stay
  // The path box and the record part ways here: the box is emptied by the cancel, while the record
  // still names the file loaded before.
  EXPECT_EQ(app.inputPath, song);
}

TEST_F(MainDialogTest, ASuccessfulLoadShowsNoBoxButItsStatics) {
  ASSERT_EQ(jobs.Load(song), "Done");
  EXPECT_TRUE(recording::MessageBoxes().empty());
  EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), song);
  EXPECT_EQ(recording::ControlText(IDC_MPEG_VERSION), "1.0");
  EXPECT_EQ(recording::ControlText(IDC_LAYER), "3");
  // The 2.612 s are cut down to whole seconds in both duration fields.
  EXPECT_EQ(recording::ControlText(IDC_DURATION_HMS), "00:00:02");
  EXPECT_EQ(recording::ControlText(IDC_DURATION_SEC), "2 sec");
  EXPECT_EQ(recording::ControlText(IDC_FRAMES), "100");
  EXPECT_EQ(recording::ControlText(IDC_BITRATE), "128");
  EXPECT_EQ(recording::ControlText(IDC_SAMPLERATE), "44100 - \tJoint Stereo");
  EXPECT_EQ(recording::ControlText(IDC_ID3V1), "No");
  EXPECT_EQ(recording::ControlText(IDC_BAD_FRAMES), "0");
  EXPECT_EQ(recording::ControlText(IDC_VBR_TAG), "No");
  ExpectIdle();
}

// The kind of VBR header in the first frame, read from the file the load scanned.
TEST_F(MainDialogTest, TheVbrTagShowsTheHeaderOfTheFirstFrame) {
  struct Row {
    const char* name;
    fixture::Bytes first;
    const char* shown;
  };
  // The files differ in their first frame alone. The 10 and the 4170 agree with the ten frames of
  // 417 bytes written after it.
  const Row rows[] = {
      {"xing.mp3", fixture::XingFrame(kCbr128, 36, "Xing", 3, 10, 4170), "Xing"},
      {"info.mp3", fixture::XingFrame(kCbr128, 36, "Info", 3, 10, 4170), "Info"},
      {"vbri.mp3", fixture::VbriFrame(kCbr128, 10, 4170), "VBRI"},
      {"none.mp3", fixture::Frame(kCbr128), "No"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir.File(row.name);
    // The operator is named in full because a plain + would find it by argument lookup only if
    // Bytes were a type of that namespace and not an alias for a library type.
    fixture::WriteBytes(path, fixture::operator+(row.first, Frames(kCbr128, 10)));
    ASSERT_EQ(jobs.Load(path), "Done");
    EXPECT_EQ(recording::ControlText(IDC_VBR_TAG), row.shown);
  }
}

#ifdef _WIN32
constexpr const char* kRefusingFolder = "Z:\\sys\\";
const std::string kRefusedText = SystemErrorText(ERROR_ACCESS_DENIED);
#else
constexpr const char* kRefusingFolder = "/sys/";
// Asked of the system instead of written out, so the expected box follows the system's own
// wording.
const std::string kRefusedText = std::strerror(EACCES);
#endif

// A failure's box: the result text as its first line, the reason on the second, as the command
// line finds it; a cut names the file the reason is about.
TEST_F(MainDialogTest, AFailureSaysWhyOnASecondLine) {
  // Zero bytes contain no frame sync, so this file opens without trouble and the load fails later
  // than it does for a missing one.
  const std::string noFrames = dir.File("zeros.mp3");
  fixture::WriteBytes(noFrames, fixture::Bytes(5000, 0));
  const std::string missing = dir.File("missing.mp3");
  // The system's own words for a file that is not there.
  const std::string notThere = WhyNotReadable(missing);
#ifndef _WIN32
  // The rows below compare with WhyNotReadable's own answer, so this literal is what pins that
  // answer to a known text.
  EXPECT_EQ(notThere, "No such file or directory");
#endif
  // The action is kept as a function so that it runs inside the loop, after the state has been
  // reset and under its own trace. The box is the whole expected text, both lines.
  struct Row {
    const char* what;
    std::function<void()> act;
    std::string box;
  };
  // The expected texts are worked out while this array is built, before any action runs. That
  // works because the missing file and the missing folder are not created by any row.
  const Row rows[] = {
      {"a load of a missing file", [&] { jobs.Load(missing); }, "Can't open file\n" + notThere},
      {"a load without frames", [&] { jobs.Load(noFrames); },
       "Can't read File\nNo MPEG audio frame found"},
      {"a cut into a missing folder",
       [&] {
         // The loop empties the input path before each row, so a row that cuts has to load its own
         // file first.
         jobs.Load(song);
         jobs.Cut(dir.File("gone/out.mp3"), "0", "10");
       },
       "Can't open file\nout.mp3: " + WhyNotWritable(song, dir.File("gone/out.mp3"))},
      // A folder of the system's that takes no new file, not even from the administrator (Wine
      // gives the system's root folder as Z:): the cut's open of the output tells why.
      {"a cut into a folder that takes no new file",
       [&] {
         jobs.Load(song);
         jobs.Cut(kRefusingFolder + std::string("out.mp3"), "0", "10");
       },
       "Can't open file\nout.mp3: " + kRefusedText},
      {"a cut of an input removed since its load",
       [&] {
         const std::string gone = dir.File("gone.mp3");
         fixture::WriteBytes(gone, Frames(kCbr128, 20));
         jobs.Load(gone);
         // Removed between the load and the cut, so the load succeeds and it is the cut that fails
         // to open its input. The reason is the one for a missing file, but the box names gone.mp3
         // and not the output.
         std::filesystem::remove(gone);
         jobs.Cut(dir.File("out.mp3"), "0", "10");
       },
       "Can't open file\ngone.mp3: " + notThere},
      {"a cut without a load", [&] { jobs.Cut(dir.File("out.mp3"), "0", "10"); },
       "Invalid input file\nNo file is loaded: load one with \"Input File\""},
      // The reason's first letter as the system writes its own, the range as the command line
      // tells it; the window's Time mode reads whole seconds.
      {"frames past the end",
       [&] {
         jobs.Load(song);
         // 500 is past the 100 frames of the file. The box quotes both values as typed and then
         // gives the range that would be accepted.
         jobs.Cut(dir.File("out.mp3"), "10", "500");
       },
       "Invalid parameter for cutting\nsong.mp3: Frames \"10\" to \"500\"; the file has 100 "
       "frames, 0 to 100"},
      {"a time with a fraction",
       [&] {
         jobs.Load(song);
         // The last argument selects Time mode, so the box speaks of times. The length it gives,
         // 0:02.612, is the 100 * 1152 / 44100 s of the song.
         jobs.Cut(dir.File("out.mp3"), "0.5", "1", false);
       },
       "Invalid parameter for cutting\nsong.mp3: Times \"0.5\" to \"1\"; the file lasts "
       "0:02.612, 100 frames; a time is whole seconds, m:ss or h:mm:ss"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // An empty path in the record is what counts as no file loaded. Without this the row that cuts
    // without a load would find the file of an earlier row.
    app.inputPath[0] = '\0';
    recording::Clear();
    row.act();
    // Must stop the test here if it fails, as back() on an empty vector is undefined.
    ASSERT_FALSE(recording::MessageBoxes().empty());
    EXPECT_EQ(recording::MessageBoxes().back(), row.box);
  }
}

// Goes through drops when idle, during a load, during a cut, after the cut, and with an overlong
// path. The record's input path shows after each which file is the current one.
TEST_F(MainDialogTest, TheFirstOfTheDroppedFilesIsLoaded) {
  // 30 frames against the song's 100, so the frame count tells which of the two dropped files was
  // loaded.
  const std::string other = dir.File("other.mp3");
  fixture::WriteBytes(other, Frames(kCbr128, 30));
  EXPECT_TRUE(recording::DropFiles({other, song}));
  ASSERT_TRUE(app.loadRunning);
  EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), other);
  jobs.WaitForJob();
  EXPECT_EQ(recording::ControlText(IDC_FRAMES), "30");
  EXPECT_STREQ(app.inputPath, other.c_str());

  // While a job runs the window refuses a drop, and takes one again once the job has ended.
  StartHeldLoad();
  EXPECT_FALSE(recording::DropFiles({song}));
  EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), dir.File("held.mp3"));
  recording::Command(IDC_INPUT_FILE);
  jobs.WaitForJob();
  // The refused drop and the stopped load both leave the record at the file loaded before them.
  EXPECT_STREQ(app.inputPath, other.c_str());
  ASSERT_EQ(jobs.Load(song), "Done");
  // A cut needs a range and an output path before "Go !", so both are set while the window is
  // still idle.
  jobs.HoldUntilStopped(JobKind::Cut);
  recording::SetEditText(IDC_END, "10");
  recording::SetChoice(dir.File("out.mp3"));
  recording::Command(IDC_OUTPUT_FILE);
  recording::Command(IDC_GO);
  ASSERT_TRUE(app.cutRunning);
  EXPECT_FALSE(recording::DropFiles({other}));
  recording::Command(IDC_GO);  // "Stop"
  jobs.WaitForJob();
  EXPECT_STREQ(app.inputPath, song.c_str());
  EXPECT_TRUE(recording::DropFiles({other}));
  jobs.WaitForJob();
  EXPECT_STREQ(app.inputPath, other.c_str());

  // A path the record cannot hold is refused, as the chooser's is.
  recording::Clear();
  recording::DropFiles({dir.File(std::string(300, 'x'))});
  EXPECT_FALSE(app.loadRunning);
  ASSERT_EQ(recording::MessageBoxes().size(), 1u);
  EXPECT_NE(recording::MessageBoxes()[0].find("too long"), std::string::npos);
  // The box showed other.mp3 until now: a refused path empties it instead of leaving the earlier
  // name.
  EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), "");
}

// The file named on the command line is loaded once the window shows, as if chosen; a name that
// cannot be loaded is refused with the chooser's reason.
TEST_F(MainDialogTest, TheFileTheProgramIsStartedWith) {
  // The fixture's own window is closed first, so that the windows opened below can take the lock
  // names.
  recording::Command(IDC_EXIT);
  {
    // The harness opens the window with the file already noted. The load waits for WM_WINDOWSHOWN,
    // which the Pump below delivers.
    JobHarness started(song.c_str());
    EXPECT_FALSE(started.app.loadRunning);  // not before the window shows
    EXPECT_EQ(recording::Pump(), WM_WINDOWSHOWN);
    EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), song);
    started.WaitForJob();
    EXPECT_EQ(recording::ControlText(IDC_FRAMES), "100");
    EXPECT_TRUE(recording::MessageBoxes().empty());
  }
  // The second member is a piece of the refusal's text, enough to tell the two reasons apart.
  const std::pair<ChooserResult, const char*> refusals[] = {
      {ChooserResult::OutsideCodePage, "code page"}, {ChooserResult::TooLong, "too long"}};
  for (const auto& [result, why] : refusals) {
    SCOPED_TRACE(why);
    recording::Reset();
    // A fresh record for each round, since the window is opened here by hand and not through the
    // harness.
    appRecord = AppRecord{};
    const std::string tooLong = dir.File(std::string(300, 'x'));
    // The overlong name is handed over as Chosen, so its length has to be found out by the program
    // itself. The other refusal is passed in as a result, with a path that would otherwise load.
    OpenWhenShown(appRecord, result == ChooserResult::TooLong ? ChooserResult::Chosen : result,
                  result == ChooserResult::TooLong ? tooLong.c_str() : song.c_str());
    recording::Open(MainDialogProc);
    EXPECT_EQ(recording::Pump(), WM_WINDOWSHOWN);
    EXPECT_FALSE(appRecord.loadRunning);
    ASSERT_EQ(recording::MessageBoxes().size(), 1u);
    EXPECT_NE(recording::MessageBoxes()[0].find(why), std::string::npos);
    // Ends the window so that the next round starts without one open.
    recording::Command(IDC_EXIT);
  }
}

// An empty choice stands for a cancelled chooser. Cancelling forgets the input path in both the
// record and the box, while the statics of the loaded file stay on view.
TEST_F(MainDialogTest, ACancelledInputChooserAfterALoad) {
  ASSERT_EQ(jobs.Load(song), "Done");
  recording::SetChoice("");
  recording::Command(IDC_INPUT_FILE);
  EXPECT_FALSE(app.loadRunning);
  EXPECT_STREQ(app.inputPath, "");
  EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), "");
  EXPECT_EQ(recording::ControlText(IDC_FRAMES), "100");
  // Cut returns the first line of the box, without the reason that follows it. It is refused
  // although a load had succeeded, because the record's path is now empty.
  EXPECT_EQ(jobs.Cut(dir.File("out.mp3"), "0", "10"), "Invalid input file");
}

// Unlike the input chooser, a cancelled output chooser leaves its box as it was. The record is
// what counts, so the cut is refused while the window still shows the old name.
TEST_F(MainDialogTest, ACancelledOutputChooserEmptiesTheOutputPathOnly) {
  ASSERT_EQ(jobs.Load(song), "Done");
  recording::SetChoice(dir.File("out.mp3"));
  recording::Command(IDC_OUTPUT_FILE);
  EXPECT_EQ(app.outputPath, dir.File("out.mp3"));
  recording::SetChoice("");
  recording::Command(IDC_OUTPUT_FILE);
  EXPECT_STREQ(app.outputPath, "");
  EXPECT_EQ(recording::ControlText(IDC_OUTPUT_PATH), dir.File("out.mp3"));
  recording::SetEditText(IDC_END, "10");
  recording::Command(IDC_GO);
  jobs.WaitForJob();
  EXPECT_EQ(recording::MessageBoxes().back(),
            "Invalid output file\nNo output file is chosen: choose one with \"Output File\"");
}

TEST_F(MainDialogTest, ASuccessfulCutShowsDone) {
  ASSERT_EQ(jobs.Load(song), "Done");
  EXPECT_EQ(jobs.Cut(dir.File("out.mp3"), "10", "20"), "Done");
  ExpectIdle();
  // Frames 10 to 20 with the end excluded are 10 frames of 417 bytes, 4170 in all, and nothing is
  // added around them.
  EXPECT_EQ(fixture::ReadBytes(dir.File("out.mp3")).size(), 10u * 417);
}

TEST_F(MainDialogTest, PathsLongerThanTheRecordHoldsAreRefusedNotCut) {
  // The name alone has 300 characters, more than the record's path holds. Both choosers must
  // answer with the same box and store nothing, not a shortened path that would name another file.
  const std::string tooLong = dir.File(std::string(300, 'x'));
  recording::SetChoice(tooLong);
  recording::Command(IDC_INPUT_FILE);
  EXPECT_FALSE(app.loadRunning);
  recording::Command(IDC_OUTPUT_FILE);
  EXPECT_STREQ(app.outputPath, "");
  EXPECT_EQ(recording::ControlText(IDC_OUTPUT_PATH), "");
  const std::vector<std::string> boxes = recording::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("too long"), std::string::npos);
  EXPECT_EQ(boxes[1], boxes[0]);
}

// Starts a load and closes the window while it runs, the way close() does.
void CloseDuringALoad(MainDialogTest& test, void (*close)()) {
  AppRecord& app = test.jobs.app;
  // The first load completes, so the window is closed over a record that already had a file. A
  // failed ASSERT leaves this helper only, not the test that called it.
  ASSERT_EQ(test.jobs.Load(test.song), "Done");
  test.StartHeldLoad();
  ASSERT_TRUE(app.loadRunning);
  close();
  EXPECT_TRUE(recording::Ended());
  EXPECT_EQ(app.threadHandle.value, 0u);  // the worker was joined
  // The control word is a set of flags, so the stop is tested as one bit of it.
  EXPECT_NE(loadControl & kWorkerStopped, 0u);
  EXPECT_EQ(app.frameTable, nullptr);
  // Both locks are given back on closing, not just the one for the kind of job that ran.
  EXPECT_EQ(app.loadLock.handle, nullptr);
  EXPECT_EQ(app.cutLock.handle, nullptr);
  EXPECT_TRUE(recording::MessageBoxes().empty());  // its completion is never handled
}

TEST_F(MainDialogTest, TheCloseBoxDuringAJob) { CloseDuringALoad(*this, recording::CloseBox); }

// The lambda captures nothing, which lets it convert to the plain function pointer that the helper
// takes.
TEST_F(MainDialogTest, EscDuringAJob) {
  CloseDuringALoad(*this, [] { recording::Command(kCommandCancel); });
}

// A dialog gets the OK command when Enter is pressed, so the procedure has to ignore it. The empty
// call list shows that no control was touched.
TEST_F(MainDialogTest, EnterDoesNothing) {
  ASSERT_EQ(jobs.Load(song), "Done");
  recording::Clear();
  recording::Command(kCommandOk);
  EXPECT_TRUE(recording::Calls().empty());
  EXPECT_FALSE(recording::Ended());
}

TEST_F(MainDialogTest, TheAboutBoxWhileAJobRuns) {
  StartHeldLoad();
  ASSERT_TRUE(app.loadRunning);
  bool shown = false;
  // The callback takes the place of the user in the About box: it is run during the IDC_ABOUT
  // command below and is given the box's procedure to send messages to.
  recording::OnDialog([&](DialogProc procedure) {
    shown = true;
    // Esc does nothing in the About box; OK ends it. The job goes on meanwhile.
    procedure(recording::Dialog(), kMessageCommand, kCommandCancel, 0);
    EXPECT_FALSE(recording::Ended());
  });
  recording::Command(IDC_ABOUT);
  // Without this the test would pass even if the box had not opened and the checks in the callback
  // had not run.
  EXPECT_TRUE(shown);
  EXPECT_TRUE(app.loadRunning);
  // The load is held until stopped, so it has to be stopped here for WaitForJob to return.
  recording::Command(IDC_INPUT_FILE);
  jobs.WaitForJob();
  EXPECT_EQ(recording::MessageBoxes().back(), "Canceled");
}

TEST(AboutDialogProc, OkAndItsCloseBoxEndItEscDoesNot) {
  struct Row { uint32_t message; uintptr_t command; bool ends; };
  const Row rows[] = {
      {kMessageCommand, kCommandOk, true},
      {kMessageClose, 0, true},
      {kMessageCommand, kCommandCancel, false},
      {kMessageInitDialog, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    // Clears the ended state that the row before may have left, or the rows that expect no end
    // would fail.
    recording::Reset();
    AboutDialogProc(recording::Dialog(), row.message, row.command, 0);
    EXPECT_EQ(recording::Ended(), row.ends);
  }
}

// A second copy says why it starts no job as it shows, and again at each try, by the chooser, a
// drop or "Go !", without showing a file it did not load; started with a file, it says so once.
constexpr const char* kAnotherCopy =
    "Another Trimmox is running: this window cannot load or cut a file until that one is closed.";

TEST_F(MainDialogTest, ASecondCopyOfTheProgramSaysWhyAtEachTryAndStartsNoJob) {
  recording::Command(IDC_EXIT);  // this copy gives its names back
  // Another process holds both names, as a first copy of the program does.
  HelperProcess first(NAMED_LOCK_HELPER, TestLockDirectory());
  // One helper process for each of the two names. Both are given this process's lock directory, as
  // names in different directories would not meet.
  HelperProcess firstLoad(NAMED_LOCK_HELPER, TestLockDirectory());
  ASSERT_EQ(first.Ask("create TrimmoxProcess"), "ok");
  ASSERT_EQ(firstLoad.Ask("create TrimmoxLoad"), "ok");
  {
    // The window opens even though both names are taken. Its lock handles are null, and it says
    // why once it is shown.
    JobHarness second;
    EXPECT_EQ(second.app.cutLock.handle, nullptr);
    EXPECT_EQ(second.app.loadLock.handle, nullptr);
    EXPECT_TRUE(recording::MessageBoxes().empty());  // not before the window shows
    EXPECT_EQ(recording::Pump(), WM_WINDOWSHOWN);
    EXPECT_EQ(recording::MessageBoxes(), std::vector<std::string>{kAnotherCopy});
    const std::pair<const char*, std::function<void()>> tries[] = {
        {"the chooser",
         [&] {
           recording::SetChoice(song);
           recording::Command(IDC_INPUT_FILE);
         }},
        {"a drop", [&] { EXPECT_TRUE(recording::DropFiles({song})); }},
        {"Go !", [&] { recording::Command(IDC_GO); }},
    };
    for (const auto& [what, act] : tries) {
      SCOPED_TRACE(what);
      // Cleared before each try, so the comparison below proves exactly one box per try.
      recording::Clear();
      act();
      EXPECT_FALSE(second.app.loadRunning || second.app.cutRunning);
      EXPECT_EQ(recording::MessageBoxes(), std::vector<std::string>{kAnotherCopy});
      EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), "");
    }

    // Once the first copy has ended, its names are this one's.
    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(firstLoad.Ask("close"), "ok");
    // The same window, opened without its locks, can now load: they are asked for again at a try,
    // not just when the window opens.
    EXPECT_EQ(second.Load(song), "Done");
  }
  // The window above is gone and has given the names back, so the helpers can take them again.
  ASSERT_EQ(first.Ask("create TrimmoxProcess"), "ok");
  ASSERT_EQ(firstLoad.Ask("create TrimmoxLoad"), "ok");
  {
    JobHarness startedWithAFile(song.c_str());
    EXPECT_EQ(recording::Pump(), WM_WINDOWSHOWN);
    EXPECT_FALSE(startedWithAFile.app.loadRunning);
    // Both the showing of the window and the refused load have cause to tell this, yet one box is
    // expected.
    EXPECT_EQ(recording::MessageBoxes(), std::vector<std::string>{kAnotherCopy});
    EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), "");
  }
}

TEST_F(MainDialogTest, LocksThatTheSystemRefusesAreToldWithItsReason) {
#ifdef _WIN32
  // Skipping returns from the test at once, so nothing below runs on Windows.
  GTEST_SKIP() << "Windows names are kernel objects: no folder of locks to take away";
#endif
  recording::Command(IDC_EXIT);
  TempDir gone;
  const std::string folder = gone.File("locks");
  ASSERT_TRUE(SetNamedMutexDirectory(folder.c_str()));
  // Removed after it was set, so that what fails is the making of a lock in it and not the choice
  // of the folder.
  std::filesystem::remove(folder);  // the folder of the locks is gone
  {
    JobHarness refused;
    EXPECT_EQ(recording::Pump(), WM_WINDOWSHOWN);
    ASSERT_EQ(recording::MessageBoxes().size(), 1u);
    const std::string box = recording::MessageBoxes()[0];
    // A match at position 0 means that the box begins with this text. The end is checked apart, so
    // the words between the two are left open.
    EXPECT_EQ(box.rfind("Trimmox cannot make its locks", 0), 0u) << box;
    EXPECT_NE(box.find("(No such file or directory): this window cannot load or cut a file."),
              std::string::npos)
        << box;
    recording::SetChoice(song);
    recording::Command(IDC_INPUT_FILE);
    EXPECT_FALSE(refused.app.loadRunning);
  }
  // The directory holds for the whole process, so it is put back for the tests that run after this
  // one.
  ASSERT_TRUE(SetNamedMutexDirectory(TestLockDirectory().c_str()));
}

}  // namespace
