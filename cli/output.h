#pragma once
// Standard output carries the program's results, so a write to it that fails (a full disk, a
// descriptor the program was started without, a reader that went away) fails the program, and
// the program always ends through its own tear-down: no SIGPIPE ends it halfway.

// Call first in main. A standard descriptor the program was started without is held by a dead
// end, so that no file opened later gets its number and receives the output; a write to a pipe
// whose reader has gone fails with EPIPE instead of ending the process.
void PrepareStandardStreams();

// printf to standard output; false once a write to it has failed.
[[gnu::format(printf, 1, 2)]] bool PrintOut(const char* format, ...);

// Puts the dead end in place of standard output, so that every later write fails at once. Safe in
// a signal handler.
void BreakOffOutput();

// Writes out what is buffered. False when some write to standard output failed; that is told on
// stderr, unless the reader went away or the output was broken off.
bool FinishOutput();
