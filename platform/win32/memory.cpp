#include "platform/memory.h"

// The pages come at their first write, as they do without the hint.
void PrepareMemory(void*, size_t) {}
