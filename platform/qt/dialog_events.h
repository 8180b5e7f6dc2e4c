#pragma once
// Turns a dialog's native events into its procedure's messages: a click on a button becomes
// kMessageCommand with the button's id, Esc becomes kCommandCancel, and the close box and Alt+F4
// become kMessageClose. The widget never closes by itself: the procedure ends the dialog.

struct WindowObject;

void ConnectDialogEvents(WindowObject& dialog);
