// The open and save choosers on the common file dialogs. They are run in their wide form: the
// 8-bit one would hand back a name that the code page cannot hold with look-alikes in its place,
// the name of another file ("Łódź.mp3" as "Lódz.mp3" under code page 1252).

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "platform/win32/code_page.h"
#include "platform/win32/window_handles.h"
#include "platform/window.h"

namespace {

using SystemChooser = BOOL(WINAPI*)(LPOPENFILENAMEW);

// The program's texts are in the code page of its 8-bit calls.
std::wstring Wide(const char* text) {
  if (text == nullptr) return {};
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 1) return {};
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
  wide.pop_back();  // the terminating zero
  return wide;
}

// The pairs as the system reads them: description and pattern, each ended by a zero, and an
// empty string after the last pair.
std::wstring FilterList(const FileChooser& chooser) {
  std::wstring list;
  for (uint32_t i = 0; i < chooser.filterCount; ++i) {
    list.append(Wide(chooser.filters[i].description)).push_back(L'\0');
    list.append(Wide(chooser.filters[i].pattern)).push_back(L'\0');
  }
  list.push_back(L'\0');
  return list;
}

ChooserResult RunChooser(SystemChooser run, DWORD flags, WindowHandle owner,
                         const FileChooser& chooser, char* buffer, uint32_t bufferSize) {
  buffer[0] = '\0';
  const std::wstring filters = FilterList(chooser);
  const std::wstring title = Wide(chooser.title);
  const std::wstring extension = Wide(chooser.defaultExtension);
  // A name takes at least one byte for each of its UTF-16 units, so one that fits the buffer
  // fits as many units. The system takes the buffer's text as the name it first shows.
  std::wstring chosen(bufferSize, L'\0');
  OPENFILENAMEW dialog{};
  // Without the three fields that later systems added at the end.
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  dialog.hwndOwner = Window(owner);
  dialog.hInstance = ProgramInstance();
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = chosen.data();
  dialog.nMaxFile = bufferSize;
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = flags;
  dialog.lpstrDefExt = chooser.defaultExtension != nullptr ? extension.c_str() : nullptr;
  if (run(&dialog)) {
    chosen.resize(chosen.find(L'\0'));
    return NarrowedPath(chosen, buffer, bufferSize);
  }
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

ChooserResult NarrowedPath(const std::wstring& path, char* buffer, uint32_t bufferSize) {
  buffer[0] = '\0';
  std::string narrow;
  if (!ToCodePage(path, GetACP(), narrow)) return ChooserResult::OutsideCodePage;
  if (narrow.size() >= bufferSize) return ChooserResult::TooLong;
  narrow.copy(buffer, narrow.size());
  buffer[narrow.size()] = '\0';
  return ChooserResult::Chosen;
}

ChooserResult RunOpenChooser(WindowHandle owner, const FileChooser& chooser, char* buffer,
                             uint32_t bufferSize) {
  return RunChooser(GetOpenFileNameW, Flags(chooser), owner, chooser, buffer, bufferSize);
}

ChooserResult RunSaveChooser(WindowHandle owner, const FileChooser& chooser, char* buffer,
                             uint32_t bufferSize) {
  return RunChooser(GetSaveFileNameW, Flags(chooser), owner, chooser, buffer, bufferSize);
}
