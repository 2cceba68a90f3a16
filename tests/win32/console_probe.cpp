// Runs ZazoveVur.exe on a console, or looks at the console of a running one,
// for the end-to-end tests under Wine:
//
//   console_probe run INPUT PROGRAM [ARGUMENT...]
//       sets this console's output code page to 437 (the one of a console
//       that Windows opens in the US), then runs PROGRAM on it with the
//       arguments: its standard output and error go to transcript.txt and
//       errors.txt in the current folder, and its standard input is a pipe
//       that gives INPUT (UTF-8, "\n" for a line end) once the code page has
//       changed or the run has ended. Prints the code page before the run,
//       while it waits for INPUT and after it ("before 437", "during 65001",
//       "after 437"), and its exit status ("status 0").
//   console_probe interrupt PROGRAM
//       the same without arguments and with an input that never comes: once
//       the code page has changed, presses Ctrl-C and prints the code page
//       after the run and its exit status
//   console_probe screen NAME
//       attaches to the console of the running program NAME ("ZazoveVur.exe")
//       and prints its output code page ("codepage 65001") and every line of
//       its screen up to the cursor, as "| LINE" in UTF-8
//
// Needs a console of its own for run and interrupt (standard input a terminal
// under Wine). Exit status 0 when the run could be made, 1 otherwise (with a
// line why).
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr UINT kStartCodePage = 437;

int Fail(const char* what) {
    std::printf("FAULT: %s (error %lu)\n", what, GetLastError());
    return 1;
}

std::string Utf8(const std::wstring& text) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// A command line that the C runtime splits back into the same words.
std::wstring CommandLine(int argc, wchar_t** argv) {
    std::wstring line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) line += L' ';
        line += L'"';
        line += argv[i];
        line += L'"';
    }
    return line;
}

HANDLE NewFile(const wchar_t* name) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct Run {
    PROCESS_INFORMATION process{};
    HANDLE input = nullptr;  // the write end of the run's standard input
};

bool Start(const std::wstring& commandLine, DWORD flags, Run& run) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE input = nullptr;
    if (!CreatePipe(&input, &run.input, &inherit, 0)) return false;
    SetHandleInformation(run.input, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = NewFile(L"transcript.txt");
    start.hStdError = NewFile(L"errors.txt");
    std::wstring line = commandLine;
    const BOOL made =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &start, &run.process);
    CloseHandle(input);
    CloseHandle(start.hStdOutput);
    CloseHandle(start.hStdError);
    return made != 0;
}

// Waits until the run has changed the code page, or has ended.
UINT CodePageDuring(const Run& run) {
    for (int i = 0; i < 400 && GetConsoleOutputCP() == kStartCodePage; ++i) {
        if (WaitForSingleObject(run.process.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    return GetConsoleOutputCP();
}

void Finish(Run& run) {
    CloseHandle(run.input);
    if (WaitForSingleObject(run.process.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(run.process.hProcess, 99);
        std::printf("FAULT: the run did not end\n");
    }
    DWORD status = 0;
    GetExitCodeProcess(run.process.hProcess, &status);
    CloseHandle(run.process.hProcess);
    CloseHandle(run.process.hThread);
    std::printf("after %u\nstatus %lu\n", GetConsoleOutputCP(), status);
}

int RunOnConsole(const std::wstring& input, int argc, wchar_t** argv) {
    std::printf("before %u\n", GetConsoleOutputCP());
    Run run;
    if (!Start(CommandLine(argc, argv), 0, run)) return Fail("the program did not start");
    const UINT during = CodePageDuring(run);
    if (!input.empty()) {
        std::printf("during %u\n", during);
        std::wstring text = input;
        for (size_t at = text.find(L"\\n"); at != std::wstring::npos; at = text.find(L"\\n", at + 1))
            text.replace(at, 2, L"\n");
        const std::string bytes = Utf8(text);
        DWORD written = 0;
        WriteFile(run.input, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    Finish(run);
    return 0;
}

BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

int InterruptRun(wchar_t* program) {
    std::printf("before %u\n", GetConsoleOutputCP());
    Run run;
    if (!Start(CommandLine(1, &program), 0, run)) return Fail("the program did not start");
    std::printf("during %u\n", CodePageDuring(run));
    // Ctrl-C reaches every program on the console: this one lets it pass
    // (after the start, so that the run does not inherit that).
    SetConsoleCtrlHandler(KeepRunning, TRUE);
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) Fail("Ctrl-C was not sent");
    if (WaitForSingleObject(run.process.hProcess, 20000) != WAIT_OBJECT_0)
        std::printf("FAULT: Ctrl-C left it running\n");
    Finish(run);
    return 0;
}

DWORD ProcessNamed(const wchar_t* name) {
    DWORD found = 0;
    const HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(all, &entry); more; more = Process32NextW(all, &entry)) {
        if (_wcsicmp(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
    }
    CloseHandle(all);
    return found;
}

int Screen(const wchar_t* name) {
    const DWORD process = ProcessNamed(name);
    if (process == 0) return Fail("no such program is running");
    FreeConsole();
    if (!AttachConsole(process)) return Fail("its console cannot be attached");
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info)) return Fail("its screen cannot be read");
    std::printf("codepage %u\n", GetConsoleOutputCP());
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring line(static_cast<size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ReadConsoleOutputCharacterW(screen, line.data(), static_cast<DWORD>(line.size()), {0, row}, &got);
        line.resize(got);
        while (!line.empty() && line.back() == L' ') line.pop_back();
        std::printf("| %s\n", Utf8(line).c_str());
    }
    return 0;
}

}  // namespace

// The arguments as UTF-16, whatever this probe's code page.
int wmain(int argc, wchar_t** argv);
int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"screen" && argc == 3) return Screen(argv[2]);
    if ((command == L"run" && argc >= 4) || (command == L"interrupt" && argc == 3)) {
        if (!SetConsoleOutputCP(kStartCodePage)) return Fail("no console");
        return command == L"run" ? RunOnConsole(argv[2], argc - 3, argv + 3) : InterruptRun(argv[2]);
    }
    std::fprintf(stderr, "usage: console_probe run INPUT PROGRAM [ARGUMENT...] | interrupt PROGRAM | screen NAME\n");
    return 2;
}
