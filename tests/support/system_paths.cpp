#include "tests/support/system_paths.h"

#ifdef _WIN32
#include <windows.h>

// Wine's ntdll has entry points of its own; Windows' has not.
bool HasLinuxDevices() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#else
bool HasLinuxDevices() { return true; }
#endif
