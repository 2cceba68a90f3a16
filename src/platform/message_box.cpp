/*
 * Shows a captioned message, as one plain line or as a drawn box held until a key comes.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <string>

#include "platform/key_input.h"
#include "platform/prompt_area.h"
#include "platform/terminal.h"

void ShowMessageBox(const char* text, const char* caption) {
    if (!InputIsTerminal()) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return;
    }
    // Lives until the function returns, so the box outlasts the wait.
    PromptArea box;
    box.Line(std::string("   == ") + caption + " ==");
    box.Line(std::string("   ") + text);
    box.Line("   [OK] press any key");
    WaitForKey();
}
