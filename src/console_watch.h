// Whether the transcript still reaches its reader.
#pragma once

#include <cstdio>
#include <string>

#include "run_state.h"

// False once run.Console has failed. The first time it finds the stream
// failed it keeps the reason in run.ConsoleError, so call it right after
// printing, while errno still says why.
bool ConsoleWorks(RunState& run);

// Flushes the console at the end of the run. Returns 0 when everything
// printed reached it, otherwise the reason (as ConsoleError holds it).
int FlushConsole(FILE* console, int earlierError);

// The line for standard error when the transcript was lost: cut off because
// its reader went away, or not written for another reason.
std::string ConsoleLostLine(int error);
