#pragma once
// The names on the command line as the program reads them. Windows hands a program its arguments
// in the code page of its 8-bit calls, and puts a look-alike or '?' in place of a character that
// the code page cannot hold: "Łódź.mp3" arrives as "Lódz.mp3", the name of another file. Such a
// name is refused instead.

#ifdef _WIN32
// False, the refusal told on stderr, when an argument, or a name that a wildcard of one matches,
// has a character that the code page cannot hold.
bool ArgumentsFitCodePage();
#else
// Linux hands a program its arguments as the bytes they are.
inline bool ArgumentsFitCodePage() { return true; }
#endif
