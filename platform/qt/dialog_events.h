#pragma once
// Turns a dialog's native events into its procedure's messages: a click on a button becomes
// kMessageCommand with the button's id, Esc becomes kCommandCancel, the close box and Alt+F4
// become kMessageClose, and local files dropped on a dialog that accepts them kMessageDropFiles.
// Enter presses the push button that has the focus, else the template's default button. The
// widget never closes by itself: the procedure ends the dialog.

struct WindowObject;

void ConnectDialogEvents(WindowObject& dialog);
