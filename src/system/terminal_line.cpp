#include "system/terminal_line.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

int TerminalColumns(FILE* stream) {
#if defined(_WIN32)
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode) || !GetConsoleScreenBufferInfo(handle, &info))
        return 0;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 80;
#else
    const int fd = fileno(stream);
    if (fd < 0 || isatty(fd) != 1) return 0;
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
#endif
}

bool StandardInputIsTerminal() {
#if defined(_WIN32)
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
    return isatty(STDIN_FILENO) == 1;
#endif
}

void DrawOverRow(FILE* stream, const std::string& text, size_t shown) {
    std::string bytes = "\r" + text;
#if defined(_WIN32)
    // A console without escape sequences: what the row showed beyond the
    // text is written over with blanks, and the cursor goes back behind it.
    if (shown > text.size()) {
        bytes.append(shown - text.size(), ' ');
        bytes += "\r" + text;
    }
#else
    (void)shown;
    bytes += "\x1b[K";
#endif
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}
