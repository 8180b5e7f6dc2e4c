#pragma once
// Ctrl-C (SIGINT), a termination request (SIGTERM), and on Linux a closed terminal (SIGHUP), the
// user signals (SIGUSR1, SIGUSR2), a timer (SIGALRM) and a file size limit (SIGXFSZ), answered
// in every phase of the program: the running job stops. A second one ends the program at once,
// and leaves no unfinished output behind. Nothing runs inside a signal handler but the breaking
// off of the output.

#include "platform/window.h"

// Call first in main, before any thread starts: from here on these signals wait in every thread
// instead of ending the process, so that one that comes before the program is ready (while it
// makes its private lock directory, say) is answered once it is, and none leaves that directory
// behind.
void HoldInterrupts();

// From now on a thread of its own takes them: it asks the dialog to stop the running job
// (kInterruptMessage) and breaks off a listing.
void WatchInterrupts(WindowHandle dialog);

// The signal that came first; 0 while none has.
int InterruptSignal();

// Around a listing of any length: an interrupt that came before or comes during it breaks off the
// output (BreakOffOutput), also a write that waits for a reader.
void BeginBreakableOutput();
void EndBreakableOutput();
