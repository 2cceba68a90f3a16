// The Windows program's console and module.
#pragma once

#include <windows.h>

// Standard input is a console: the dialogs are shown. Otherwise the program
// reads the script protocol from standard input, as it does on POSIX.
bool InputIsConsole();

// The module that holds the program's resources (dialog 64).
HINSTANCE ProgramModule();
void SetProgramModule(HINSTANCE module);

// The transcript is UTF-8, as the file names in it are: the console's output
// code page is UTF-8 from here on, and the one it had comes back when the
// run ends, however it ends (WinMain returns, exit(), Ctrl-C, Ctrl-Break or
// the console closed). Without a console nothing changes.
void ShowUtf8OnConsole();

// While it lives, what is typed at the console is not shown; the console's
// input mode comes back when it goes, or when the run ends meanwhile. It
// changes nothing when standard input is not a console.
class HiddenTyping {
public:
    HiddenTyping();
    ~HiddenTyping();
    HiddenTyping(const HiddenTyping&) = delete;
    HiddenTyping& operator=(const HiddenTyping&) = delete;
};
