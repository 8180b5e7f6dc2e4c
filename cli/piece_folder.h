#pragma once
// The folder that split's pieces go into (--folder): made when it is missing, with the folders
// above it that are missing too, as mkdir -p makes them; refused when it, or a folder above it, is
// a file.

#include <string>

// True when the folder is one or can be made one; missing tells that it is not there yet. With
// make, the missing folders are made. False with the reason in error: a file that stands in the
// way ("out: not a folder"), or what the system said.
bool ReadyPieceFolder(const std::string& folder, bool make, bool& missing, std::string& error);
