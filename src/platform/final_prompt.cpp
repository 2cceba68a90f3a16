#include "platform/final_prompt.h"

#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "platform/terminal.h"

void FinalPrompt() {
    std::fputs("\nPress enter key to exit...\n", stdout);
    std::fflush(stdout);
    if (InputIsTerminal()) tcflush(STDIN_FILENO, TCIFLUSH);
    __fpurge(stdin);
    (void)std::getc(stdin);
}
