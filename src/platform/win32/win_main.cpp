// The Windows program starts here: a console program whose entry is WinMain.
// The module handle is kept for loading dialog 64; the show state is not
// used. The arguments come from the C runtime, split as on POSIX.
#include <windows.h>

#include <cstdlib>

#include "platform/program_entry.h"
#include "platform/win32/console.h"

int WINAPI WinMain(HINSTANCE module, HINSTANCE, LPSTR, int) {
    SetProgramModule(module);
    ShowUtf8OnConsole();
    return ZazoveVurMain(__argc, __argv);
}
