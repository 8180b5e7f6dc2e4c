#pragma once
// Every test process names its system-wide locks in a directory of its own.

#include <string>

// That directory, for a second process that must meet this one's names.
const std::string& TestLockDirectory();
