// The stream start and the whole scan of any byte string, through the real file layer.

#include <cstdlib>

#include "tests/fuzz/scan_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file("scan-input");
  const std::vector<uint8_t> bytes(data, data + size);
  file.Set(data, size);
  std::free(ScanAndCheck(file, bytes).table);
  return 0;
}
