#include "platform/line_input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <vector>

#ifdef ZUVAVO_HAVE_READLINE
#include <readline/readline.h>
#include <readline/tilde.h>
#endif

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool PromptsAreDrawn() { return InputIsTerminal() && isatty(STDERR_FILENO) == 1; }

std::optional<std::string> ReadScriptLine() {
    std::string line;
    int c;
    bool any = false;
    while ((c = std::getc(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// ---------------------------------------------------------------------------
// Following the cursor

CursorModel::CursorModel(int width, int column, bool newlineReturns)
    : width_(std::max(1, width)), column_(std::max(0, column)), newlineReturns_(newlineReturns) {}

void CursorModel::SetWidth(int width) { width_ = std::max(1, width); }

void CursorModel::Feed(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) Character(static_cast<unsigned char>(bytes[i]));
}

void CursorModel::Glyph(int columns) {
    if (columns <= 0) return;
    if (column_ + columns > width_) {  // the terminal wraps before it writes
        ++row_;
        column_ = 0;
    }
    column_ += columns;
}

void CursorModel::ControlSequence(char final) {
    if (!params_.empty() && (params_[0] < '0' || params_[0] > ';')) return;  // private modes move nothing
    std::vector<int> numbers{0};
    for (char c : params_) {
        if (c == ';') {
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9' && numbers.back() < 100000) {
            numbers.back() = numbers.back() * 10 + (c - '0');
        }
    }
    const int n = std::max(1, numbers[0]);
    const int here = std::min(column_, width_ - 1);
    switch (final) {
    case 'A': row_ -= n; column_ = here; break;
    case 'B': row_ += n; column_ = here; break;
    case 'C': column_ = std::min(here + n, width_ - 1); break;
    case 'D': column_ = std::max(0, here - n); break;
    case 'E': row_ += n; column_ = 0; break;
    case 'F': row_ -= n; column_ = 0; break;
    case 'G':
    case '`': column_ = std::min(n, width_) - 1; break;
    case 'H':
    case 'f': column_ = std::min(numbers.size() > 1 ? std::max(1, numbers[1]) : 1, width_) - 1; break;
    default: break;  // erasing, colours, modes: the cursor stays
    }
}

void CursorModel::Character(unsigned char byte) {
    switch (state_) {
    case State::Escape:
        state_ = State::Text;
        if (byte == '[') {
            state_ = State::Control;
            params_.clear();
        } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
            state_ = State::String;
        } else if (byte >= 0x20 && byte <= 0x2f) {
            state_ = State::EscapeMore;
        } else if (byte == 'M') {  // reverse index: up one row
            --row_;
            column_ = std::min(column_, width_ - 1);
        } else if (byte == 'D') {  // index: down one row
            ++row_;
            column_ = std::min(column_, width_ - 1);
        } else if (byte == 'E') {
            ++row_;
            column_ = 0;
        }
        return;
    case State::EscapeMore:
        if (byte >= 0x30 && byte <= 0x7e) state_ = State::Text;
        return;
    case State::Control:
        if (byte >= 0x40 && byte <= 0x7e) {
            state_ = State::Text;
            ControlSequence(static_cast<char>(byte));
        } else {
            params_.push_back(static_cast<char>(byte));
        }
        return;
    case State::String:
        if (byte == 0x07) state_ = State::Text;
        if (byte == 0x1b) state_ = State::StringEscape;
        return;
    case State::StringEscape:
        state_ = byte == '\\' ? State::Text : State::String;
        return;
    case State::Text:
        break;
    }
    if (utf8Left_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
            if (--utf8Left_ == 0) {
                const int columns = wcwidth(static_cast<wchar_t>(codePoint_));
                Glyph(columns < 0 ? 1 : columns);
            }
            return;
        }
        utf8Left_ = 0;
        Glyph(1);  // a broken sequence shows as one mark
    }
    if (byte == 0x1b) {
        state_ = State::Escape;
    } else if (byte == '\r') {
        column_ = 0;
    } else if (byte == '\n') {
        ++row_;
        column_ = newlineReturns_ ? 0 : std::min(column_, width_ - 1);
    } else if (byte == '\b') {
        if (column_ > 0) column_ = std::min(column_, width_) - 1;
    } else if (byte == '\t') {
        column_ = std::min(width_ - 1, (std::min(column_, width_ - 1) / 8 + 1) * 8);
    } else if (byte < 0x20 || byte == 0x7f) {
        // the bell and the other controls leave the cursor where it is
    } else if (byte < 0x80) {
        Glyph(1);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        codePoint_ = byte & (0x3Fu >> utf8Left_);
    } else {
        Glyph(1);
    }
}

int TakeCursorReport(std::string& input) {
    const auto digitsFrom = [&input](size_t at) {
        size_t end = at;
        while (end < input.size() && std::isdigit(static_cast<unsigned char>(input[end]))) ++end;
        return end;
    };
    for (size_t at = input.find("\x1b["); at != std::string::npos; at = input.find("\x1b[", at + 1)) {
        const size_t rowEnd = digitsFrom(at + 2);
        if (rowEnd == at + 2 || rowEnd >= input.size() || input[rowEnd] != ';') continue;
        const size_t columnEnd = digitsFrom(rowEnd + 1);
        if (columnEnd == rowEnd + 1 || columnEnd >= input.size() || input[columnEnd] != 'R') continue;
        const std::string digits = input.substr(rowEnd + 1, std::min<size_t>(columnEnd - rowEnd - 1, 6));
        input.erase(at, columnEnd + 1 - at);
        return std::max(0, std::atoi(digits.c_str()) - 1);
    }
    return -1;
}

// ---------------------------------------------------------------------------
// The console while prompts are drawn on it

namespace {

struct Console {
    int openAreas = 0;
    CursorModel cursor{80, 0, true};
    std::string typedAhead;  // came in while the terminal was asked where the cursor is
    bool answersReports = true;
    FILE* stream = nullptr;
};

Console& TheConsole() {
    static Console console;
    return console;
}

// The terminal's own settings while an area is open, and ours: no echo and
// no line discipline, so that keys typed while a prompt is being drawn wait
// for the prompt instead of landing on the screen.
termios ownSettings{};
termios quietSettings{};
bool settingsTaken = false;

const int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void RestoreTerminalAndDie(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &ownSettings);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void QuietTerminal() {
    settingsTaken = tcgetattr(STDIN_FILENO, &ownSettings) == 0;
    if (!settingsTaken) return;
    quietSettings = ownSettings;
    quietSettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    quietSettings.c_cc[VMIN] = 1;
    quietSettings.c_cc[VTIME] = 0;
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndDie;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &previousActions[i]);
    tcsetattr(STDIN_FILENO, TCSANOW, &quietSettings);
}

void RestoreTerminal() {
    if (!settingsTaken) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &ownSettings);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &previousActions[i], nullptr);
    settingsTaken = false;
}

// While a line is typed without line editing the terminal has its own
// settings back: it echoes and edits the line itself.
struct OwnSettingsWhileEditing {
    OwnSettingsWhileEditing() {
        if (settingsTaken) tcsetattr(STDIN_FILENO, TCSANOW, &ownSettings);
    }
    ~OwnSettingsWhileEditing() {
        if (settingsTaken) tcsetattr(STDIN_FILENO, TCSANOW, &quietSettings);
    }
};

bool NewlineReturns() {
    termios now{};
    if (tcgetattr(STDERR_FILENO, &now) != 0) return true;
    return (now.c_oflag & OPOST) != 0 && (now.c_oflag & ONLCR) != 0;
}

int TerminalWidth() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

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
    WriteAll(STDERR_FILENO, bytes, count);
    return static_cast<ssize_t>(count);
}

// Standard error, with the cursor followed through everything written.
FILE* Followed() {
    Console& console = TheConsole();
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
int AskCursorColumn() {
    Console& console = TheConsole();
    if (!console.answersReports) return -1;
    WriteAll(STDERR_FILENO, "\x1b[6n", 4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::string input;
    int column = -1;
    while (column < 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        char bytes[256];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) break;
        input.append(bytes, static_cast<size_t>(n));
        column = TakeCursorReport(input);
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

// Puts the cursor at the start of a row of its own.
void StartRow(FILE* out) {
    if (out != stderr && TheConsole().cursor.Column() != 0) std::fputc('\n', out);
}

}  // namespace

PromptArea::PromptArea() {
    if (!PromptsAreDrawn()) return;
    Console& console = TheConsole();
    FILE* out = Followed();
    if (console.openAreas == 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        QuietTerminal();
        const int width = TerminalWidth();
        const int column = AskCursorColumn();
        console.cursor = CursorModel(width, std::max(column, 0), NewlineReturns());
        // Without an answer the column is not known: the area starts on the
        // next row and gives that row back when it closes.
        if (column < 0) std::fputs("\r\n", out);
    }
    ++console.openAreas;
    open_ = true;
    startRow_ = console.cursor.Row();
    startColumn_ = console.cursor.Column();
}

PromptArea::~PromptArea() {
    if (!open_) return;
    Erase();
    if (--TheConsole().openAreas == 0) RestoreTerminal();
}

void PromptArea::Line(const std::string& text) {
    FILE* out = PromptStream();
    if (open_) TheConsole().cursor.SetWidth(TerminalWidth());
    StartRow(out);
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void PromptArea::Hint(const std::string& text) {
    if (!open_ || static_cast<int>(text.size()) < TerminalWidth()) Line(text);
}

void PromptArea::Erase() {
    if (!open_) return;
    FILE* out = Followed();
    std::string moves;
    const int up = TheConsole().cursor.Row() - startRow_;
    if (up > 0) moves += "\x1b[" + std::to_string(up) + "A";
    moves += "\r";
    if (startColumn_ > 0) moves += "\x1b[" + std::to_string(startColumn_ + 1) + "G";
    moves += "\x1b[J";
    std::fputs(moves.c_str(), out);
    std::fflush(out);
}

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
        while (poll(&ready, 1, 30) > 0 && read(STDIN_FILENO, rest, sizeof rest) > 0) {
        }
    }
    if (set) tcsetattr(STDIN_FILENO, TCSANOW, &before);
}

// ---------------------------------------------------------------------------
// Line input

namespace {

// A line from the terminal without line editing: the terminal echoes what is
// typed, so the echo is followed as if the program had written it.
std::optional<std::string> PlainLine(const std::string& prompt, const std::string& initial) {
    FILE* out = PromptStream();
    StartRow(out);
    std::fputs(prompt.c_str(), out);
    if (!initial.empty()) std::fprintf(out, "[%s] ", initial.c_str());
    std::fflush(out);
    std::string line;
    bool any = false;
    unsigned char byte = 0;
    while (TakeTypedAhead(byte)) {
        any = true;
        if (byte == '\n' || byte == '\r') return line.empty() ? initial : line;
        line.push_back(static_cast<char>(byte));
    }
    std::optional<std::string> rest;
    {
        OwnSettingsWhileEditing editing;
        rest = ReadScriptLine();
    }
    if (!rest && !any) return std::nullopt;
    line += rest.value_or("");
    if (out != stderr) {
        TheConsole().cursor.Feed(line + "\n");
    } else {
        std::fputc('\n', out);  // what was typed is not written here: end the prompt's line
    }
    return line.empty() ? initial : line;
}

}  // namespace

#ifdef ZUVAVO_HAVE_READLINE
namespace {

const std::string* startText = nullptr;
std::vector<std::string> sheetMatches;
size_t nextSheetMatch = 0;

int InsertStartText() {
    if (startText != nullptr) rl_insert_text(startText->c_str());
    return 0;
}

// Readline takes the terminal's settings as it finds them and shows what is
// typed only on a terminal that echoes: it finds the terminal's own settings,
// given back just before, and leaves ours behind when it is done.
void PrepareTerminal(int meta) {
    if (settingsTaken) tcsetattr(STDIN_FILENO, TCSANOW, &ownSettings);
    rl_prep_terminal(meta);
}

void RestoreQuietTerminal() {
    rl_deprep_terminal();
    if (settingsTaken) tcsetattr(STDIN_FILENO, TCSANOW, &quietSettings);
}

int NextInputByte(FILE* in) {
    unsigned char byte = 0;
    if (TakeTypedAhead(byte)) return byte;
    return rl_getc(in);
}

char** NoCompletion(const char*, int, int) {
    rl_attempted_completion_over = 1;
    return nullptr;
}

bool IsFolderOrSheet(const std::string& match) {
    struct stat st {};
    if (stat(match.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (match.size() < 4) return false;
    std::string ending = match.substr(match.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".bmp";
}

char* NextSheetName(const char*, int state) {
    if (state == 0) nextSheetMatch = 0;
    if (nextSheetMatch >= sheetMatches.size()) return nullptr;
    return strdup(sheetMatches[nextSheetMatch++].c_str());
}

// File-name completion as the first filter of the request sees it: folders
// and sheets; other files only when nothing else matches.
char** CompleteSheetName(const char* text, int, int) {
    rl_attempted_completion_over = 1;
    rl_completion_append_character = '\0';
    std::vector<std::string> all, preferred;
    for (int state = 0;; ++state) {
        char* match = rl_filename_completion_function(text, state);
        if (match == nullptr) break;
        // A leading ~ is written out, so that the name taken is the one shown.
        char* expanded = tilde_expand(match);
        all.emplace_back(expanded);
        std::free(expanded);
        std::free(match);
    }
    for (const std::string& match : all) {
        if (IsFolderOrSheet(match)) preferred.push_back(match);
    }
    sheetMatches = preferred.empty() ? all : preferred;
    char** matches = rl_completion_matches(text, NextSheetName);
    sheetMatches.clear();
    if (matches != nullptr) rl_filename_completion_desired = 1;
    return matches;
}

void PrepareReadline(FILE* out) {
    static bool prepared = false;
    rl_instream = stdin;
    rl_outstream = out;
    if (prepared) return;
    prepared = true;
    rl_readline_name = "ZazoveVur";
    rl_change_environment = 0;
    rl_initialize();
    // Clearing the screen would take the console's transcript with it:
    // Ctrl-L only draws the line again.
    rl_bind_key('L' & 0x1f, rl_refresh_line);
    rl_bind_keyseq("\\e\\C-l", rl_refresh_line);
}

}  // namespace

bool LineEditing() { return PromptsAreDrawn(); }

std::optional<std::string> EditLine(const std::string& prompt, const std::string& initial, Completion completion) {
    if (!PromptsAreDrawn()) return PlainLine(prompt, initial);
    FILE* out = Followed();
    StartRow(out);
    TheConsole().cursor.SetWidth(TerminalWidth());
    PrepareReadline(out);
    rl_getc_function = NextInputByte;
    startText = &initial;
    rl_startup_hook = InsertStartText;
    rl_attempted_completion_function = completion == Completion::SheetNames ? CompleteSheetName : NoCompletion;
    rl_completer_word_break_characters = "";  // the whole line is one name
    rl_prep_term_function = PrepareTerminal;
    rl_deprep_term_function = RestoreQuietTerminal;
    char* line = readline(prompt.c_str());
    std::fflush(out);
    rl_startup_hook = nullptr;
    startText = nullptr;
    if (line == nullptr) return std::nullopt;
    std::string text(line);
    std::free(line);
    return text;
}
#else
bool LineEditing() { return false; }

std::optional<std::string> EditLine(const std::string& prompt, const std::string& initial, Completion) {
    return PlainLine(prompt, initial);
}
#endif
