// The desktop window's progress posts, told to HeldJob. The window tests' link wraps the layer's
// PostProgressPosition (its mangled name, -Wl,--wrap in CMakeLists.txt), so that a job can be held
// without a hook in the program.

#include <cstdint>

#include "platform/window.h"
#include "tests/support/held_job.h"

// NOLINTBEGIN(bugprone-reserved-identifier): the names the linker gives the wrapped symbol.
extern "C" void __real__Z20PostProgressPositionP12WindowObjecti(WindowHandle, int32_t);

extern "C" void __wrap__Z20PostProgressPositionP12WindowObjecti(WindowHandle progressBar,
                                                                int32_t position) {
  __real__Z20PostProgressPositionP12WindowObjecti(progressBar, position);
  PositionPosted();
}
// NOLINTEND(bugprone-reserved-identifier)
