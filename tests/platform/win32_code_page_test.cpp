// Names in the code page of the 8-bit calls: exact, or refused where the system would put a
// look-alike or '?' in their place.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/code_page.h"

namespace {

struct Row {
  std::wstring name;
  uint32_t codePage;
  const char* narrow;  // null: refused
};

TEST(CodePage, ANameIsExactOrRefused) {
  const Row rows[] = {
      {L"", 1252, ""},
      {L"song.mp3", 1252, "song.mp3"},
      {L"Café.mp3", 1252, "Caf\xE9.mp3"},
      {L"Łódź.mp3", 1252, nullptr},  // best fit: "Lódz.mp3", another file
      {L"тест.mp3", 1252, nullptr},  // "????.mp3"
      {L"Łódź.mp3", 1250, "\xA3\xF3" "d\x9F.mp3"},
      {L"тест.mp3", 1251, "\xF2\xE5\xF1\xF2.mp3"},
      {L"日本.mp3", 932, "\x93\xFA\x96{.mp3"},
      {L"Łódź.mp3", 932, nullptr},
      {L"тест.mp3", CP_UTF8, "тест.mp3"},
      {std::wstring(L"\xD800.mp3"), CP_UTF8, nullptr},  // a lone surrogate
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "code page " << row.codePage << ", row "
                                    << (&row - rows));
    std::string narrow = "left over";
    EXPECT_EQ(ToCodePage(row.name, row.codePage, narrow), row.narrow != nullptr);
    EXPECT_EQ(narrow, row.narrow != nullptr ? row.narrow : "");
  }
}

}  // namespace
