// Whether the transcript still reaches its reader, and why not.
#pragma once

#include <cstdio>
#include <string>

// False once printing to console has failed (its reader went away, the disk
// is full, ...). Whatever is printed after that is lost.
bool ConsoleWorks(FILE* console);

// Flushes console at the end of the run. Returns 0 when everything printed
// reached it; otherwise an errno value saying why not, or -1 when the system
// no longer says. A pipe whose reader has gone is told as EPIPE even when
// the failed write was long ago.
int FlushConsole(FILE* console);

// The line for standard error when the transcript was lost: cut off because
// its reader went away, or not written for another reason.
std::string ConsoleLostLine(int error);
