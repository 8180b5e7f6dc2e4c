#pragma once
// System-wide mutexes found by name. A mutex is owned by the thread that waited for it, and it
// exists for as long as some process holds a handle on it.

#include <cstddef>
#include <cstdint>

struct NamedMutex;
using NamedMutexHandle = NamedMutex*;

enum class NamedMutexCreate { Created, AlreadyExists, Failed };
enum class NamedMutexWait { Acquired, TimedOut, Failed };

// Creates the mutex of that name, not owned by anyone. AlreadyExists when some process (this one
// included) holds a handle on a mutex of that name; no handle is returned then. On Linux a
// Failed leaves errno as the system set it: ENOSPC when the lock file finds no room.
NamedMutexCreate CreateNamedMutex(const char* name, NamedMutexHandle& handle);
// Opens the existing mutex of that name; false when no process holds one.
bool OpenNamedMutex(const char* name, NamedMutexHandle& handle);
// Waits up to timeoutMs for ownership. A mutex whose owner ended while owning it, or closed the
// handle it owned it through, is taken over. On Linux the mutex lives in the kernel's locks on
// the lock file, never in its bytes: another program that cuts the file short, writes into it or
// removes it changes nothing for the open handles. Ownership is recursive: the owner waiting
// again through the same handle succeeds at once, and each such wait needs a release of its own.
NamedMutexWait WaitNamedMutex(NamedMutexHandle handle, uint32_t timeoutMs);
// Undoes one wait. False when the calling thread does not own the mutex through this handle.
bool ReleaseNamedMutex(NamedMutexHandle handle);
// Closing is no release: the calling thread's ownership through this handle, every level of it,
// is abandoned, and the next waiter takes the mutex over (on Windows, as the system does it, once
// the owning thread has ended).
void CloseNamedMutex(NamedMutexHandle handle);

// Where the names live: a directory that the program names; until one is set no name can be
// made on Linux. A test or a front end that must not meet other running copies points this to a
// directory of its own, created if missing. A real directory of this user is made 0700 whatever
// the umask or its mode was; anything else is refused, and errno says why: ELOOP for a link,
// ENOTDIR for something else than a directory, EPERM for another user's directory.
// On Windows the names are the system's own and no directory is made: the path only sets them
// apart, so that every process given the same path meets the same names.
bool SetNamedMutexDirectory(const char* directory);

// The user's directory for the program's folder: $XDG_RUNTIME_DIR/folder when that variable names
// a directory of this user that no one else may write to, else /tmp/folder-<user id>. Also for a
// front end's message when the directory is refused. On Windows there is none (false, and "").
bool UserNamedMutexDirectory(const char* folder, char* path, size_t size);
// The names live in the user's directory for the program's folder, as SetNamedMutexDirectory
// sets it; on Windows they stay the system's own, true.
bool UseUserNamedMutexDirectory(const char* folder);

// Gives this process names of its own, in a new directory inside the user's directory for the
// program's folder; for a front end whose copies run side by side. It first takes away those that
// earlier runs left behind when their process is gone (killed, say).
// RemovePrivateNamedMutexDirectory takes the directory away again once every handle is closed. A
// failure sets errno as SetNamedMutexDirectory does.
bool UsePrivateNamedMutexDirectory(const char* folder);
void RemovePrivateNamedMutexDirectory();
