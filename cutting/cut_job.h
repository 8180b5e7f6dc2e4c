#pragma once
// The cut job: copies a range of frames of the loaded file, byte for byte, into a new file.

// The worker routine; its parameter is the cut job's JobBlock. It always returns 1.
unsigned CutJob(void* jobBlock);
