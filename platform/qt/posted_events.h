#pragma once
// What other threads hand to the window thread: messages for a dialog's procedure, control texts
// and progress updates. Each is a Qt event posted to its dialog's receiver, so a worker never
// touches a widget, Qt delivers the events on the window thread in the order they were posted,
// and every modal loop (a message box, a chooser, the About box) goes on delivering them.

struct WindowObject;

// On the window thread, before the dialog's procedure first runs: gives the dialog the receiver
// of what is posted for it and its controls. The receiver goes with the dialog's widget, and
// what is still posted to it goes with the receiver.
void ReceivePostedEvents(WindowObject& dialog);
// Any thread: the text is shown on the control when the window thread comes to it.
void PostControlText(WindowObject* control, const char* text);
