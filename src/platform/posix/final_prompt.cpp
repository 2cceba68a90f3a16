#include "platform/final_prompt.h"

#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/posix/prompt_area.h"
#include "platform/posix/terminal.h"

void FinalPrompt() {
    const char* const text = "Press enter key to exit...";
    std::optional<PromptArea> shown;
    std::optional<SilentLines> silent;
    if (InputIsTerminal()) {
        // When the transcript goes to a file, the prompt is shown on the
        // terminal all the same, and taken away when it is answered.
        if (isatty(STDOUT_FILENO) != 1 && PromptsAreDrawn()) {
            shown.emplace();
            shown->Line("");
            shown->Line(text);
        }
        silent.emplace();  // the screen keeps the transcript as it stands
        tcflush(STDIN_FILENO, TCIFLUSH);
        TheConsole().typedAhead.clear();
    }
    std::printf("\n%s\n", text);
    std::fflush(stdout);
    __fpurge(stdin);
    if (!silent) {
        (void)std::getc(stdin);
        return;
    }
    // Read up to Enter; a stop or a resize meanwhile is answered.
    for (int byte = ReadPromptByte(); byte >= 0 && byte != '\n';) byte = ReadPromptByte();
}
