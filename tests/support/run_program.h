// Runs the built program the way a script does: standard input from a pipe,
// standard output and standard error captured, in a working directory of the
// test's own.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
    std::string out;   // standard output: the transcript
    std::string err;   // standard error: prompts and messages
    int status = -1;   // exit status, or 128 + signal
};

struct ProgramOptions {
    std::string workDir = ".";
    // Shell lines run in the child before the program starts (ulimit and the
    // like); empty runs the program directly.
    std::string preamble;
    // Above 0: the program is ended by SIGALRM after this many seconds, so
    // that a run that hangs fails its test instead of stalling the suite.
    unsigned timeoutSeconds = 0;
};

ProgramResult RunZazoveVur(const std::string& input, const ProgramOptions& options = {});

// A fresh empty directory under the system's temporary folder, removed with
// all it holds when the test program ends.
std::string MakeTempDir();

// The path of a file kept in the repository, from its top folder.
std::string SourcePath(const std::string& relative);
