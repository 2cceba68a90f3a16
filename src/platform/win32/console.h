// The Windows program's console and module.
#pragma once

#include <windows.h>

// Standard input is a console: the dialogs are shown. Otherwise the program
// reads the script protocol from standard input, as it does on POSIX.
bool InputIsConsole();

// The module that holds the program's resources (dialog 64).
HINSTANCE ProgramModule();
void SetProgramModule(HINSTANCE module);
