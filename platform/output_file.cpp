/*
 * Finishes an output by closing it first, then either renaming the new file into place or removing
 * it; an empty newPath marks a direct output.
 */
#include "platform/output_file.h"

#include "platform/output_file_system.h"

Publication PublishOutputFile(OutputFile& output, bool replace) {
  const bool written = CloseFile(output.file);
  if (output.newPath[0] == '\0') return written ? Publication::Published : Publication::Failed;
  // After a failed close, written bytes may be lost, so the rename is skipped.
  const Publication published =
      written ? RenameNewFile(output.newPath, output.path, replace) : Publication::Failed;
  if (published != Publication::Published) RemoveNewFile(output.newPath);
  // A later discard then finds no path to remove.
  output.newPath[0] = '\0';
  return published;
}

void DiscardOutputFile(OutputFile& output) {
  CloseFile(output.file);
  if (output.newPath[0] != '\0') RemoveNewFile(output.newPath);
  output.newPath[0] = '\0';
}
