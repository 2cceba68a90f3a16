// Our stand-in for a modal message box: the text goes to the terminal
// (standard error), marked with its caption; at a terminal it waits until the
// user acknowledges it.
#pragma once

void ShowMessageBox(const char* text, const char* caption);
