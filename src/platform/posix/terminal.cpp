#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>

namespace {

// The terminal's own settings while an area is open, and ours: no echo and
// no line discipline, so that keys typed while a prompt is being drawn wait
// for the prompt instead of landing on the screen.
termios ownSettings{};
termios quietSettings{};
bool settingsTaken = false;

const int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[sizeof kFatalSignals / sizeof kFatalSignals[0]];

int signalConsole = -1;  // the console, for a handler that may not open it

// The line editor may have asked for pastes to be marked: the shell gets
// them plain again. (Its own way of saying so also moves the cursor to the
// start of the row.)
const char kPlainPastes[] = "\x1b[?2004l";

void RestoreTerminalAndDie(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &ownSettings);
    if (signalConsole >= 0) (void)!write(signalConsole, kPlainPastes, sizeof kPlainPastes - 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A stop (Ctrl-Z), a continue and a resize are answered between keys: the
// handler notes them and wakes the wait for a key through a pipe. So is
// Ctrl-C, which takes the prompts away before the program ends.
const int kAnsweredSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction previousAnswered[sizeof kAnsweredSignals / sizeof kAnsweredSignals[0]];
struct sigaction previousInterrupt;
volatile sig_atomic_t stopAsked = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t interrupted = 0;
int wakeRead = -1;
int wakeWrite = -1;

void NoteSignal(int signal) {
    const int saved = errno;
    if (signal == SIGTSTP) stopAsked = 1;
    if (signal == SIGCONT) continued = 1;
    if (signal == SIGWINCH) resized = 1;
    if (signal == SIGINT) interrupted = 1;
    const char byte = 0;
    if (wakeWrite >= 0) (void)!write(wakeWrite, &byte, 1);
    errno = saved;
}

bool Take(volatile sig_atomic_t& flag) {
    const bool was = flag != 0;
    flag = 0;
    return was;
}

}  // namespace

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

int ConsoleFd() {
    static const int fd = [] {
        if (isatty(STDERR_FILENO) == 1) return STDERR_FILENO;
        return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);  // stays open for the whole run
    }();
    return fd;
}

bool PromptsAreDrawn() { return InputIsTerminal() && ConsoleFd() >= 0; }

PromptConsole& TheConsole() {
    static PromptConsole console;
    return console;
}

namespace {

// Keeps the terminal's own settings and sets `ours`; a fatal signal gives the
// terminal its own settings back first.
void TakeTerminal(termios ours) {
    quietSettings = ours;
    signalConsole = ConsoleFd();
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndDie;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &previousActions[i]);
    if (wakeRead < 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeRead = ends[0];
            wakeWrite = ends[1];
        }
    }
    struct sigaction note {};
    note.sa_handler = NoteSignal;
    note.sa_flags = SA_RESTART;  // reads elsewhere go on; the wait for a key is woken by the pipe
    sigemptyset(&note.sa_mask);
    for (size_t i = 0; i < std::size(kAnsweredSignals); ++i) {
        sigaction(kAnsweredSignals[i], &note, &previousAnswered[i]);
    }
    // Ctrl-C also ends a read elsewhere (a plain line), so that it is
    // answered at once.
    note.sa_flags = 0;
    sigaction(SIGINT, &note, &previousInterrupt);
    tcsetattr(STDIN_FILENO, TCSANOW, &quietSettings);
}

}  // namespace

void QuietTerminal() {
    settingsTaken = tcgetattr(STDIN_FILENO, &ownSettings) == 0;
    if (!settingsTaken) return;
    termios quiet = ownSettings;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    TakeTerminal(quiet);
}

SilentLines::SilentLines() : took_(!settingsTaken) {
    if (took_ && tcgetattr(STDIN_FILENO, &ownSettings) != 0) {
        took_ = false;
        return;
    }
    termios silent = ownSettings;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    silent.c_lflag |= ICANON;
    if (took_) {
        settingsTaken = true;
        TakeTerminal(silent);  // given back when the line has been read
    } else {
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);  // an open area's settings come back after the line
    }
}

SilentLines::~SilentLines() {
    if (took_) {
        RestoreTerminal();
    } else {
        TakeQuietSettings();
    }
}

void RestoreTerminal() {
    if (!settingsTaken) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &ownSettings);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &previousActions[i], nullptr);
    for (size_t i = 0; i < std::size(kAnsweredSignals); ++i) {
        sigaction(kAnsweredSignals[i], &previousAnswered[i], nullptr);
    }
    sigaction(SIGINT, &previousInterrupt, nullptr);
    stopAsked = 0;
    continued = 0;
    resized = 0;
    settingsTaken = false;
}

void LetStopsThrough() {
    if (!settingsTaken) return;
    for (size_t i = 0; i < std::size(kAnsweredSignals); ++i) {
        sigaction(kAnsweredSignals[i], &previousAnswered[i], nullptr);
    }
}

void AnswerStopsAgain() {
    if (!settingsTaken) return;
    struct sigaction note {};
    note.sa_handler = NoteSignal;
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    for (const int signal : kAnsweredSignals) sigaction(signal, &note, nullptr);
}

bool InterruptAsked() { return interrupted != 0; }

void EndAsInterrupted() {
    std::fflush(stdout);
    if (settingsTaken && signalConsole >= 0) (void)!write(signalConsole, kPlainPastes, sizeof kPlainPastes - 1);
    RestoreTerminal();
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    _exit(128 + SIGINT);  // not reached: SIGINT ends the program
}

bool TakeStopRequest() { return Take(stopAsked); }
bool TakeContinued() { return Take(continued); }
bool TakeResize() { return Take(resized); }

bool InForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

void StopAsAsked() {
    termios now{};
    const bool had = tcgetattr(STDIN_FILENO, &now) == 0;
    // When the rest of the job stopped first, the shell may have the
    // terminal already, with settings of its own.
    if (settingsTaken && InForeground()) tcsetattr(STDIN_FILENO, TCSADRAIN, &ownSettings);
    struct sigaction stop {};
    struct sigaction ours {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    std::raise(SIGTSTP);  // the program stops here until it is continued
    sigaction(SIGTSTP, &ours, nullptr);
    if (had) tcsetattr(STDIN_FILENO, TCSANOW, &now);
    continued = 0;
}

int ReadInputByte() {
    for (;;) {
        pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const int polled = poll(ready, wakeRead >= 0 ? 2 : 1, -1);
        if (polled < 0 && errno != EINTR) return -1;
        if (polled > 0 && (ready[1].revents & POLLIN) != 0) {
            char bytes[64];
            while (read(wakeRead, bytes, sizeof bytes) > 0) {
            }
        }
        if (stopAsked != 0 || continued != 0 || resized != 0 || interrupted != 0) return -2;
        if (polled <= 0 || ready[0].revents == 0) continue;
        unsigned char byte = 0;
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return -1;
    }
}

void GiveTerminalItsOwnSettings() {
    if (settingsTaken) tcsetattr(STDIN_FILENO, TCSANOW, &ownSettings);
}

void TakeQuietSettings() {
    if (settingsTaken) tcsetattr(STDIN_FILENO, TCSANOW, &quietSettings);
}

bool NewlineReturns() {
    termios now{};
    if (tcgetattr(ConsoleFd(), &now) != 0) return true;
    return (now.c_oflag & OPOST) != 0 && (now.c_oflag & ONLCR) != 0;
}

int TerminalWidth() {
    winsize size{};
    if (ioctl(ConsoleFd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

int TerminalHeight() {
    winsize size{};
    if (ioctl(ConsoleFd(), TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
    return 24;
}

namespace {

void WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

ssize_t WriteFollowed(void*, const char* bytes, size_t count) {
    TheConsole().cursor.Feed(bytes, count);
    WriteAll(ConsoleFd(), bytes, count);
    return static_cast<ssize_t>(count);
}

}  // namespace

// Standard error, with the cursor followed through everything written.
FILE* Followed() {
    PromptConsole& console = TheConsole();
    if (console.stream == nullptr) {
        cookie_io_functions_t io{};
        io.write = WriteFollowed;
        console.stream = fopencookie(nullptr, "w", io);
        if (console.stream == nullptr) return stderr;
        setvbuf(console.stream, nullptr, _IONBF, 0);
    }
    return console.stream;
}

FILE* PromptStream() { return PromptsAreDrawn() ? Followed() : stderr; }

// Asks the terminal where the cursor is and returns its column, or -1 when
// no answer comes (a terminal that does not answer is not asked again).
int AskCursorColumn(int* row) {
    PromptConsole& console = TheConsole();
    if (!console.answersReports) return -1;
    WriteAll(ConsoleFd(), "\x1b[6n", 4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::string input;
    int column = -1;
    while (column < 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        char bytes[256];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) break;
        input.append(bytes, static_cast<size_t>(n));
        column = TakeCursorReport(input, row);
    }
    console.typedAhead += input;
    if (column < 0) console.answersReports = false;
    return column;
}

bool TakeTypedAhead(unsigned char& byte) {
    std::string& typed = TheConsole().typedAhead;
    if (typed.empty()) return false;
    byte = static_cast<unsigned char>(typed[0]);
    typed.erase(0, 1);
    return true;
}

bool PeekTyped(size_t count, int ms) {
    std::string& typed = TheConsole().typedAhead;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (typed.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        char bytes[256];
        const ssize_t n = read(STDIN_FILENO, bytes, std::min(sizeof bytes, count - typed.size()));
        if (n <= 0) return false;
        typed.append(bytes, static_cast<size_t>(n));
    }
    return true;
}

// Puts the cursor at the start of a row of its own.
void StartRow(FILE* out) {
    if (out != stderr && TheConsole().cursor.Column() != 0) std::fputc('\n', out);
}
