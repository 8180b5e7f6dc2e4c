#pragma once
// A disk that fails on demand: the test executable is linked with -Wl,--wrap=pread, so every read
// of the program's file layer passes through here. Reads of the chosen file give its bytes up to
// the failing offset (a read across it comes up short there) and fail with EIO from it on.

#include <cstdint>
#include <string>

namespace failing_reads {

// From now on, for the file at path (the file itself, whatever name it is opened by).
void FailFrom(const std::string& path, uint64_t offset);
// Every read succeeds again.
void Heal();

}  // namespace failing_reads
