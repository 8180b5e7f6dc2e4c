// The open and save choosers on the common file dialogs.

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "platform/win32/window_handles.h"
#include "platform/window.h"

namespace {

using SystemChooser = BOOL(WINAPI*)(LPOPENFILENAMEA);

// The pairs as the system reads them: description and pattern, each ended by a zero, and an
// empty string after the last pair.
std::string FilterList(const FileChooser& chooser) {
  std::string list;
  for (uint32_t i = 0; i < chooser.filterCount; ++i) {
    list.append(chooser.filters[i].description).push_back('\0');
    list.append(chooser.filters[i].pattern).push_back('\0');
  }
  list.push_back('\0');
  return list;
}

ChooserResult RunChooser(SystemChooser run, DWORD flags, WindowHandle owner,
                         const FileChooser& chooser, char* buffer, uint32_t bufferSize) {
  buffer[0] = '\0';  // the system takes the buffer's text as the name it first shows
  const std::string filters = FilterList(chooser);
  OPENFILENAMEA dialog{};
  // Without the three fields that later systems added at the end: 76 bytes on 32-bit Windows.
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = Window(owner);
  dialog.hInstance = ProgramInstance();
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer;
  dialog.nMaxFile = bufferSize;
  dialog.lpstrTitle = chooser.title;
  dialog.Flags = flags;
  dialog.lpstrDefExt = chooser.defaultExtension;
  if (run(&dialog)) return ChooserResult::Chosen;
  // A path that does not fit leaves its needed size in the buffer's first bytes.
  buffer[0] = '\0';
  return CommDlgExtendedError() == FNERR_BUFFERTOOSMALL ? ChooserResult::TooLong
                                                        : ChooserResult::Cancelled;
}

DWORD Flags(const FileChooser& chooser) {
  DWORD flags = OFN_EXPLORER;
  if (chooser.mustExist) flags |= OFN_FILEMUSTEXIST;
  if (chooser.confirmOverwrite) flags |= OFN_OVERWRITEPROMPT;
  return flags;
}

}  // namespace

ChooserResult RunOpenChooser(WindowHandle owner, const FileChooser& chooser, char* buffer,
                             uint32_t bufferSize) {
  return RunChooser(GetOpenFileNameA, Flags(chooser), owner, chooser, buffer, bufferSize);
}

ChooserResult RunSaveChooser(WindowHandle owner, const FileChooser& chooser, char* buffer,
                             uint32_t bufferSize) {
  return RunChooser(GetSaveFileNameA, Flags(chooser), owner, chooser, buffer, bufferSize);
}
