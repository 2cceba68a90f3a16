/*
 * Waits for a single key press by taking the terminal out of line mode for one unbuffered read,
 * then puts back the settings it found.
 */
#include "platform/key_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/terminal.h"

void WaitForKey() {
    std::fflush(stdout);
    std::fflush(stderr);
    unsigned char byte = 0;
    if (TakeTypedAhead(byte)) return;
    termios before{};
    const bool set = tcgetattr(STDIN_FILENO, &before) == 0;
    if (set) {
        termios key = before;
        key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        // With VMIN 1 and VTIME 0 the read blocks, without a time limit, until one byte is there.
        key.c_cc[VMIN] = 1;
        key.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &key);
    }
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1 && byte == 0x1b) {  // the rest of a function key's sequence belongs to the same press
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        char rest[64];
        // Ends after 30 ms of quiet, so a lone Escape costs just that wait.
        while (poll(&ready, 1, 30) > 0 && read(STDIN_FILENO, rest, sizeof rest) > 0) {
        }
    }
    if (set) tcsetattr(STDIN_FILENO, TCSANOW, &before);
}

