#include "platform/message_box.h"

#include <cstdio>

#include "platform/line_input.h"

void ShowMessageBox(const char* text, const char* caption) {
    if (!InputIsTerminal()) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return;
    }
    // At a terminal the box waits, as a modal box does, until it is acknowledged.
    std::fprintf(stderr, "\n [%s] %s\n", caption, text);
    EditLine(" [OK] press Enter ", "", Completion::None);
}
