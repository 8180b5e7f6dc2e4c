// Nothing can be dropped on the console's dialog: it has no screen.

#include "platform/window.h"

void AcceptDroppedFiles(WindowHandle, bool) {}

ChooserResult DroppedFile(uintptr_t, char* buffer, uint32_t bufferSize) {
  if (bufferSize > 0) buffer[0] = '\0';
  return ChooserResult::Cancelled;
}
