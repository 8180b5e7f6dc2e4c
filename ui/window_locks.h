#pragma once
// The window's own locks on the jobs' control words. Their names are system-wide and every running
// copy of the program uses them, so a second copy finds them held by the first; without them a
// window starts no job.

#include <string>

#include "ui/app_record.h"

// Makes whichever of them is missing: the cut job's first, the load, split and play jobs' once the
// cut job's exists. "" once all exist; else the "Infos" text that tells why they do not: another
// copy holds them, or the system refused them.
std::string MakeWindowLocks(AppRecord& app);
// Whether the window has the locks that its jobs need, made now if the copy of the program that
// held them has ended since; if not, a box says why, at each try, since the try does nothing else.
bool HasLocks(AppRecord& app);
