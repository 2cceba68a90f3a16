/*
 * Shows a message until a key is pressed, or just prints it when standard input is not a terminal.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <string>

#include "platform/posix/key_input.h"
#include "platform/posix/prompt_area.h"
#include "platform/posix/terminal.h"

void ShowMessageBox(const char* text, const char* caption) {
    if (!InputIsTerminal()) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return;
    }
    // Must outlive WaitForKey, since its destructor erases the rows.
    PromptArea box;
    box.Line(std::string("   == ") + caption + " ==");
    box.Line(std::string("   ") + text);
    box.Line("   [OK] press any key");
    WaitForKey();
}
