// Reads what a stage prints: replaces run.Console with a temporary file for
// as long as the capture lives.
#pragma once

#include <cstdio>
#include <string>

#include "core/run_state.h"

class ConsoleCapture {
public:
    explicit ConsoleCapture(RunState& run);
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string Text();

private:
    RunState& run_;
    FILE* file_;
    FILE* previous_;
};
