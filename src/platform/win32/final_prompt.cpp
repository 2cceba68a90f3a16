#include "platform/final_prompt.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/console.h"

void FinalPrompt() {
    std::fputs("\nPress enter key to exit...\n", stdout);
    std::fflush(stdout);
    if (InputIsConsole()) FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    std::fflush(stdin);  // the C runtime drops what the stream has buffered
    (void)std::getc(stdin);
}
