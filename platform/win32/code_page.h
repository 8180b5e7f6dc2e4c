#pragma once
// Names in the code page of the Windows API's 8-bit calls, which the program makes throughout:
// UTF-8 where the system honours the program's manifest, a legacy code page such as 1252 where it
// does not (before Windows 10 1903).

#include <cstdint>
#include <string>

// The wide name in the code page (GetACP() for the one the 8-bit calls use), exactly. False when
// a character has no exact form there, where the system would put a look-alike ("Łódź" as
// "Lódz") or '?' in its place, or when the name is no valid UTF-16.
bool ToCodePage(const std::wstring& name, uint32_t codePage, std::string& narrow);
