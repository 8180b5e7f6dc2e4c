#pragma once
// Control operations of the window thread that the seam does not name itself.

#include <cstdint>

struct WindowObject;

void ApplyProgressRange(WindowObject* progressBar, int32_t low, int32_t high);
// A static as wide as its template rectangle, or wider while its text needs more room: texts set
// later (a duration of 100 hours) are shown whole rather than cut at the edge.
void FitStaticToText(WindowObject* control);
