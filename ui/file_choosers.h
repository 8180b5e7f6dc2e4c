#pragma once
// The input and output file choosers of the main window, over the system's own choosers.

#include <cstdint>

#include "platform/window.h"

extern const FileChooser kInputChooser;   // "Load MP3 File": an existing file, mp3 or any
extern const FileChooser kOutputChooser;  // "Output File": mp3, replacing one only when confirmed

constexpr const char* kInfosCaption = "Infos";
constexpr const char* kPathTooLong = "The path is too long: a path may have at most 255 bytes.";
constexpr const char* kNameOutsideCodePage =
    "The name has characters that this system's code page cannot hold: choose a name without them.";

// Each empties the buffer and runs its chooser. When the user confirms a file, the buffer holds
// its path and pathBox (when not null) shows it; otherwise the buffer is empty and pathBox is left
// as it was. A path longer than the buffer holds is never cut to fit, and a name that the system's
// code page cannot hold is never replaced by a look-alike: either counts as no file chosen, and an
// "Infos" box says why.
void ChooseOpenFile(WindowHandle owner, const FileChooser& chooser, char* buffer,
                    uint32_t bufferSize, WindowHandle pathBox);
void ChooseSaveFile(WindowHandle owner, const FileChooser& chooser, char* buffer,
                    uint32_t bufferSize, WindowHandle pathBox);
// The same for a path that came otherwise (a drop, the command line), with what became of it:
// shown in pathBox when Chosen, refused with a box that says why when too long or outside the
// code page; the buffer is emptied unless Chosen.
void TakeGivenPath(WindowHandle owner, ChooserResult result, char* buffer, WindowHandle pathBox);
