#include "platform/win32/console.h"

namespace {
HINSTANCE programModule = nullptr;
}

bool InputIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

HINSTANCE ProgramModule() { return programModule != nullptr ? programModule : GetModuleHandleA(nullptr); }

void SetProgramModule(HINSTANCE module) { programModule = module; }
