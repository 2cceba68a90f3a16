#include "platform/posix/key_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "platform/posix/prompt_area.h"
#include "platform/posix/terminal.h"

void WaitForKey() {
    std::fflush(stdout);
    std::fflush(stderr);
    termios before{};
    const bool set = tcgetattr(STDIN_FILENO, &before) == 0;
    if (set) {
        termios key = before;
        key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        key.c_cc[VMIN] = 1;
        key.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &key);
    }
    // A resize or a stop while the key is awaited draws the prompt again.
    if (ReadPromptByte() == 0x1b) {  // the rest of a function key's sequence belongs to the same press
        while (PeekTyped(1, 30)) TheConsole().typedAhead.clear();
    }
    if (set) tcsetattr(STDIN_FILENO, TCSANOW, &before);
}
