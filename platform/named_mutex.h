#pragma once
// System-wide mutexes found by name. A mutex is owned by the thread that waited for it, and it
// exists for as long as some process holds a handle on it.

#include <cstdint>

struct NamedMutex;
using NamedMutexHandle = NamedMutex*;

enum class NamedMutexCreate { Created, AlreadyExists, Failed };
enum class NamedMutexWait { Acquired, TimedOut, Failed };

// Creates the mutex of that name, not owned by anyone. AlreadyExists when some process (this one
// included) holds a handle on a mutex of that name; no handle is returned then.
NamedMutexCreate CreateNamedMutex(const char* name, NamedMutexHandle& handle);
// Opens the existing mutex of that name; false when no process holds one.
bool OpenNamedMutex(const char* name, NamedMutexHandle& handle);
// Waits up to timeoutMs for ownership. A mutex whose owner ended while owning it, or closed the
// handle it owned it through, is taken over. Ownership is recursive: the owner waiting again
// through the same handle succeeds at once, and each such wait needs a release of its own.
NamedMutexWait WaitNamedMutex(NamedMutexHandle handle, uint32_t timeoutMs);
// Undoes one wait. False when the calling thread does not own the mutex through this handle.
bool ReleaseNamedMutex(NamedMutexHandle handle);
// Closing is no release: the calling thread's ownership through this handle, every level of it,
// is abandoned, and the next waiter takes the mutex over.
void CloseNamedMutex(NamedMutexHandle handle);

// Where the names live: by default a private directory of the user. A test or a front end that
// must not meet other running copies points this to a directory of its own (created 0700 if
// missing; refused unless it is a directory of this user that no one else can reach).
bool SetNamedMutexDirectory(const char* directory);

// Gives this process names of its own, in a new directory inside the user's; for a front end whose
// copies run side by side. RemovePrivateNamedMutexDirectory takes the directory away again once
// every handle is closed.
bool UsePrivateNamedMutexDirectory();
void RemovePrivateNamedMutexDirectory();
