// A line that a terminal shows and that is drawn over again in place, as the
// progress line of a long cut is: whether a stream goes to a terminal, how
// wide it is, and the bytes that draw over the row the cursor stands on.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The columns of the terminal (on Windows, the console) that stream writes
// to; 0 when it writes to a file, a pipe or a device.
int TerminalColumns(FILE* stream);

// Standard input is a terminal (on Windows, a console).
bool StandardInputIsTerminal();

// Writes text over the row the cursor stands on, from its first column, and
// clears the rest of what the row showed (shown columns of it); the cursor
// stays behind the text. An empty text takes the row's text away. The text
// must fit on the row without its last column, so that it never wraps.
// While a text stands on the row, Ctrl-C (SIGINT or SIGTERM on POSIX, the
// console's Ctrl-C and Ctrl-Break on Windows) takes it away before the
// program ends as it would have, so that the terminal is left clean.
void DrawOverRow(FILE* stream, const std::string& text, size_t shown);
