#include "platform/named_mutex.h"
// Placeholder until the named mutex lands.
bool SetNamedMutexDirectory(const char*) { return true; }
