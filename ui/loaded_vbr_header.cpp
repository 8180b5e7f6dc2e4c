/*
 * Searches the input file anew, using the frame table and count its load left behind.
 */
#include "ui/loaded_vbr_header.h"

#include "platform/file.h"

VbrHeader LoadedVbrHeader(const AppRecord& app) {
  // Returned as it is when the file cannot be opened.
  VbrHeader header{};
  File file{};
  if (OpenFileForReading(file, app.inputPath)) {
    FindVbrHeader(file, app.frameTable, app.streamInfo.frameCount, header);
    CloseFile(file);
  }
  return header;
}
