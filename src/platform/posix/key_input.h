// Single keys read from the terminal, without echo.
#pragma once

// Waits until the user presses a key; returns at once at end of input.
void WaitForKey();
