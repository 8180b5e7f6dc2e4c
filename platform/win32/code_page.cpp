#include "platform/win32/code_page.h"

#include <windows.h>

bool ToCodePage(const std::wstring& name, uint32_t codePage, std::string& narrow) {
  narrow.clear();
  if (name.empty()) return true;
  // UTF-8 holds every character, and takes neither flag nor a default character: what it cannot
  // hold is a lone surrogate, which this flag refuses.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* defaultUsed = utf8 ? nullptr : &usedDefault;
  const int wideLength = static_cast<int>(name.size());
  const int size = WideCharToMultiByte(codePage, flags, name.data(), wideLength, nullptr, 0,
                                       nullptr, defaultUsed);
  if (size <= 0) return false;
  narrow.resize(static_cast<size_t>(size));
  WideCharToMultiByte(codePage, flags, name.data(), wideLength, narrow.data(), size, nullptr,
                      defaultUsed);
  // A code page may also map a character it lacks to a byte of another without calling that a
  // default: only a name that reads back the same is exact.
  std::wstring back(name.size(), L'\0');
  const int backLength = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, narrow.data(), size,
                                             back.data(), wideLength);
  if (usedDefault || backLength != wideLength || back != name) {
    narrow.clear();
    return false;
  }
  return true;
}
