// Our stand-in for a modal message box: the text goes to the terminal
// (standard error), marked with its caption.
#pragma once

// At a terminal the box is drawn below what the console shows, waits until
// the user presses a key (its OK), and is taken away again. From a script it
// is one line, "caption: text", and does not wait.
void ShowMessageBox(const char* text, const char* caption);
