// Runs the built program the way a script does: standard input from a pipe,
// standard output and standard error captured, in a working directory of the
// test's own.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
    std::string out;  // standard output: the transcript
    std::string err;  // standard error: prompts and messages
    int status = -1;  // exit status, or 128 + signal
};

struct ProgramOptions {
    std::string workDir = ".";
    // Shell lines run in the child before the program starts (ulimit and the
    // like); empty runs the program directly.
    std::string preamble;
    // The program is ended by SIGALRM (status 142) after this many seconds,
    // so that a run that hangs fails its test instead of stalling the suite;
    // 0 lets it run as long as it takes.
    unsigned timeoutSeconds = 30;
};

ProgramResult RunZazoveVur(const std::string& input, const ProgramOptions& options = {});

// The same with command-line arguments after the program's name.
ProgramResult RunZazoveVur(const std::vector<std::string>& args, const std::string& input,
                           const ProgramOptions& options = {});

// A run of the program at a terminal: its standard error, and its standard
// input and output unless they go to files, are a pseudo-terminal.
struct TerminalOptions {
    std::string workDir = ".";
    std::string stdoutFile;  // relative to workDir; empty: the terminal
    std::string stderrFile;  // the same
    int columns = 80;
    unsigned timeoutSeconds = 30;  // as in ProgramOptions
};

struct TerminalResult {
    // What the terminal got, in the pieces it came in, each with the seconds
    // since the program started.
    struct Piece {
        double seconds = 0;
        std::string bytes;
    };
    std::vector<Piece> pieces;
    std::string bytes;   // all of them
    double seconds = 0;  // until the program ended
    int status = -1;     // as ProgramResult's
};

TerminalResult RunOnTerminal(const std::vector<std::string>& args, const TerminalOptions& options);

// Whether the tests run under valgrind (tools/valgrind.sh traces the runs
// of the program too, which are then many times slower).
bool UnderValgrind();

// A fresh empty directory under the system's temporary folder, removed with
// all it holds when the test program ends.
std::string MakeTempDir();

// A fresh work folder, removed with everything in it when it goes out of
// scope.
struct WorkDir {
    WorkDir() = default;
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    ~WorkDir();
    const std::string path = MakeTempDir();
};

// Whether anything stands at the path, a dangling link included.
bool Exists(const std::string& path);

// The path of a file kept in the repository, from its top folder.
std::string SourcePath(const std::string& relative);
