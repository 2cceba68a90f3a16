// The prompt that ends every run.
#pragma once

// Prints "\nPress enter key to exit...\n", discards what was typed ahead and
// waits for one character; returns at once at end of input. At a terminal
// the line is read up to Enter without showing what is typed.
void FinalPrompt();
