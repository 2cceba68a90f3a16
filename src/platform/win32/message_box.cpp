/*
 * Shows a warning as a dialog or on standard error.
 */
#include "platform/message_box.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/console.h"

void ShowMessageBox(const char* text, const char* caption) {
    // The dialog waits for OK, which would hold up a scripted run.
    if (!InputIsConsole()) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return;
    }
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONWARNING);
}
