// The program's run, entered from the platform's own entry point (main on
// POSIX, WinMain on Windows) once the process is set up.
#pragma once

// Returns the exit status.
int ZazoveVurMain(int argc, char** argv);
