#include "platform/final_prompt.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/console.h"

void FinalPrompt() {
    std::fputs("\nPress enter key to exit...\n", stdout);
    std::fflush(stdout);
    if (InputIsConsole()) FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    const HiddenTyping hidden;  // as on POSIX, the keys typed are not shown
    std::fflush(stdin);         // the C runtime drops what the stream has buffered
    (void)std::getc(stdin);
}
