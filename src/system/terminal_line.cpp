#include "system/terminal_line.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

bool StandardInputIsTerminal() {
#if defined(_WIN32)
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
    return isatty(STDIN_FILENO) == 1;
#endif
}
