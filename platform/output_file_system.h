#pragma once
// The seam inside the output files: platform/output_file.cpp publishes and discards for every
// system, and each system's output_file.cpp opens the new file and names it.

#include "platform/output_file.h"

// Gives the new file at `from` the name `to`: over a file there when replace, else never
// (NameTaken when one stands there).
Publication RenameNewFile(const char* from, const char* to, bool replace);
void RemoveNewFile(const char* path);
