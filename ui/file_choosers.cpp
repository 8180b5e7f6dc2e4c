/*
 * Both public choosers pass their system routine to one helper, which hands the outcome to
 * TakeGivenPath; a path that was dropped or given at start joins them there. That function alone
 * turns an outcome into the path box's text or a message box, and every outcome but Chosen leaves
 * the buffer empty. Callers can therefore tell from the first byte whether there is a file to
 * load.
 */
#include "ui/file_choosers.h"

#include <array>

namespace {

// The chooser records below point into these arrays, so they need static storage.
constexpr std::array<FileFilter, 2> kInputFilters = {{
    {"Mp3 File", "*.mp3"},
    {"All Files", "*.*"},
}};
constexpr std::array<FileFilter, 1> kOutputFilters = {{
    {"Mp3 File", "*.mp3"},
}};

using Chooser = ChooserResult (*)(WindowHandle, const FileChooser&, char*, uint32_t);

void Choose(Chooser run, WindowHandle owner, const FileChooser& chooser, char* buffer,
            uint32_t bufferSize, WindowHandle pathBox) {
  // The caller's buffer may be uninitialised; this keeps it a valid string even if the chooser
  // writes nothing.
  buffer[0] = '\0';
  TakeGivenPath(owner, run(owner, chooser, buffer, bufferSize), buffer, pathBox);
}

}  // namespace

// The buffer must be writable and hold at least one byte, whatever the result.
void TakeGivenPath(WindowHandle owner, ChooserResult result, char* buffer, WindowHandle pathBox) {
  switch (result) {
    case ChooserResult::Chosen:
      if (pathBox != nullptr) SetControlText(pathBox, buffer);
      return;
    case ChooserResult::TooLong:
      buffer[0] = '\0';
      ShowMessageBox(owner, kPathTooLong, kInfosCaption);
      return;
    case ChooserResult::OutsideCodePage:
      buffer[0] = '\0';
      ShowMessageBox(owner, kNameOutsideCodePage, kInfosCaption);
      return;
    case ChooserResult::Cancelled:
      buffer[0] = '\0';
      return;
  }
}

const FileChooser kInputChooser = {"Load MP3 File", kInputFilters.data(), kInputFilters.size(),
                                   "mp3", true, false};
const FileChooser kOutputChooser = {"Output File", kOutputFilters.data(), kOutputFilters.size(),
                                    "mp3", false, true};

void ChooseOpenFile(WindowHandle owner, const FileChooser& chooser, char* buffer,
                    uint32_t bufferSize, WindowHandle pathBox) {
  Choose(RunOpenChooser, owner, chooser, buffer, bufferSize, pathBox);
}

void ChooseSaveFile(WindowHandle owner, const FileChooser& chooser, char* buffer,
                    uint32_t bufferSize, WindowHandle pathBox) {
  Choose(RunSaveChooser, owner, chooser, buffer, bufferSize, pathBox);
}
