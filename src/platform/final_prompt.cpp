/*
 * Holds the finished program on a last prompt, with terminal input set up before the read and
 * restored after it.
 */
#include "platform/final_prompt.h"

#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "platform/terminal.h"

void FinalPrompt() {
    const bool atTerminal = InputIsTerminal();
    if (atTerminal) {
        SilentLines();  // the screen keeps the transcript as it stands
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
    std::fputs("\nPress enter key to exit...\n", stdout);
    std::fflush(stdout);
    // tcflush reaches only the terminal's queue; stdio may already hold bytes of its own.
    __fpurge(stdin);
    (void)std::getc(stdin);
    if (atTerminal) RestoreTerminal();
}
