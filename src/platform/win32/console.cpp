#include "platform/win32/console.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

HINSTANCE programModule = nullptr;

// What the run changed on the console, to be given back: the output code
// page it had (0 while unchanged), and the input mode while typing is
// hidden. The handler of Ctrl-C runs on a thread of its own.
std::atomic<UINT> earlierOutputCodePage{0};
std::atomic<bool> inputModeChanged{false};
DWORD earlierInputMode = 0;

void GiveBackInputMode() {
    if (inputModeChanged.exchange(false)) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), earlierInputMode);
}

void GiveBackOutputCodePage() {
    const UINT codePage = earlierOutputCodePage.exchange(0);
    if (codePage != 0) SetConsoleOutputCP(codePage);
}

// At exit() and after WinMain returns: what the streams still hold is shown
// as UTF-8 too.
void GiveBackConsoleAtExit() {
    std::fflush(stdout);
    std::fflush(stderr);
    GiveBackInputMode();
    GiveBackOutputCodePage();
}

// Ctrl-C, Ctrl-Break, the console closed, the user logging off: the console
// is given back, then the system's own handler ends the program as before.
BOOL WINAPI GiveBackConsoleAtItsEvent(DWORD) {
    GiveBackInputMode();
    GiveBackOutputCodePage();
    return FALSE;
}

void GiveBackConsoleAtTheEnd() {
    [[maybe_unused]] static const bool once = [] {
        std::atexit(GiveBackConsoleAtExit);
        return SetConsoleCtrlHandler(GiveBackConsoleAtItsEvent, TRUE) != 0;
    }();
}

}  // namespace

bool InputIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

HINSTANCE ProgramModule() { return programModule != nullptr ? programModule : GetModuleHandleA(nullptr); }

void SetProgramModule(HINSTANCE module) { programModule = module; }

void ShowUtf8OnConsole() {
    const UINT codePage = GetConsoleOutputCP();  // 0 without a console
    if (codePage == 0 || codePage == CP_UTF8) return;
    GiveBackConsoleAtTheEnd();
    earlierOutputCodePage = codePage;
    if (!SetConsoleOutputCP(CP_UTF8)) earlierOutputCodePage = 0;
}

HiddenTyping::HiddenTyping() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode) || (mode & ENABLE_ECHO_INPUT) == 0) return;
    GiveBackConsoleAtTheEnd();
    earlierInputMode = mode;
    inputModeChanged = true;
    // Line input stays: the read still ends at Enter.
    if (!SetConsoleMode(input, mode & ~DWORD{ENABLE_ECHO_INPUT})) inputModeChanged = false;
}

HiddenTyping::~HiddenTyping() { GiveBackInputMode(); }
