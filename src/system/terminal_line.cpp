#include "system/terminal_line.h"

#include <string>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include <atomic>
#else
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <iterator>
#endif

namespace {

#if defined(_WIN32)
// The console whose row shows a drawn line, and how many columns of it, for
// the handler of Ctrl-C and Ctrl-Break, which runs on a thread of its own.
std::atomic<HANDLE> shownConsole{nullptr};
std::atomic<size_t> shownColumns{0};

// Blanks the row, and the "^C" the console may have shown after the line,
// then lets the next handler end the program as before.
BOOL WINAPI ClearRowAtTheEvent(DWORD) {
    const HANDLE console = shownConsole.exchange(nullptr);
    const size_t columns = shownColumns.load();
    if (console != nullptr && columns > 0) {
        const std::string blank = "\r" + std::string(columns + 2, ' ') + "\r";
        DWORD written = 0;
        WriteFile(console, blank.data(), static_cast<DWORD>(blank.size()), &written, nullptr);
    }
    return FALSE;
}

void ClearRowOnInterrupts(FILE* stream, size_t columns) {
    [[maybe_unused]] static const bool once = SetConsoleCtrlHandler(ClearRowAtTheEvent, TRUE) != 0;
    shownColumns = columns;
    shownConsole = columns > 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))) : nullptr;
}
#else
// The descriptor whose row shows a drawn line, -1 for none, for the handler
// of SIGINT and SIGTERM.
volatile sig_atomic_t shownFd = -1;
constexpr int kInterrupts[] = {SIGINT, SIGTERM};
struct sigaction previousActions[std::size(kInterrupts)];

// Only async-signal-safe calls: takes the line away, puts back what handled
// the signal before and sends the signal again, which that gets once this
// handler returns (the signal waits while it runs).
void ClearRowAndPassOn(int signal) {
    const int fd = shownFd;
    shownFd = -1;
    if (fd >= 0) {
        static const char kClear[] = "\r\x1b[K";
        (void)!write(fd, kClear, sizeof kClear - 1);
    }
    for (size_t i = 0; i < std::size(kInterrupts); ++i) {
        if (kInterrupts[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    }
    raise(signal);
}

void ClearRowOnInterrupts(FILE* stream, size_t columns) {
    [[maybe_unused]] static const bool once = [] {
        for (size_t i = 0; i < std::size(kInterrupts); ++i) {
            struct sigaction current {};
            if (sigaction(kInterrupts[i], nullptr, &current) != 0) continue;
            if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;  // as under nohup
            struct sigaction ours {};
            ours.sa_handler = ClearRowAndPassOn;
            sigemptyset(&ours.sa_mask);
            ours.sa_flags = SA_RESETHAND;
            previousActions[i] = current;
            sigaction(kInterrupts[i], &ours, nullptr);
        }
        return true;
    }();
    shownFd = columns > 0 ? fileno(stream) : -1;
}
#endif

}  // namespace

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
    if (text.empty()) ClearRowOnInterrupts(stream, 0);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
    if (!text.empty()) ClearRowOnInterrupts(stream, text.size());
}
