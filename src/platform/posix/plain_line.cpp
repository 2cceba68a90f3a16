#include "platform/posix/plain_line.h"

#include <cstdio>

#include "platform/posix/prompt_area.h"
#include "platform/posix/terminal.h"
#include "platform/script_line.h"

// The terminal echoes what is typed, so the echo is followed as if the
// program had written it.
std::optional<std::string> PlainLine(const std::string& prompt, const std::string& initial) {
    FILE* out = PromptStream();
    StartRow(out);
    std::fputs(prompt.c_str(), out);
    if (!initial.empty()) std::fprintf(out, "[%s] ", initial.c_str());
    std::fflush(out);
    std::string line;
    bool any = false;
    unsigned char byte = 0;
    while (TakeTypedAhead(byte)) {
        any = true;
        if (byte == '\n' || byte == '\r') return line.empty() ? initial : line;
        line.push_back(static_cast<char>(byte));
    }
    std::optional<std::string> rest;
    {
        OwnSettingsWhileEditing editing;
        rest = ReadScriptLine();  // Ctrl-C ends the read
    }
    AnswerInterrupt();
    if (!rest && !any) return std::nullopt;
    line += rest.value_or("");
    if (out != stderr) {
        TheConsole().cursor.Feed(line + "\n");
    } else {
        std::fputc('\n', out);  // what was typed is not written here: end the prompt's line
    }
    return line.empty() ? initial : line;
}
