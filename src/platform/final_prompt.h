// The prompt that ends every run.
#pragma once

// Prints "\nPress enter key to exit...\n", discards what was typed ahead and
// waits for one character; returns at once at end of input.
void FinalPrompt();
