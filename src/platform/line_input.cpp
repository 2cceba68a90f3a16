#include "platform/line_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#ifdef ZUVAVO_HAVE_READLINE
#include <readline/readline.h>
#endif

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool PromptsAreDrawn() { return isatty(STDERR_FILENO) == 1; }

std::optional<std::string> ReadScriptLine() {
    std::string line;
    int c;
    bool any = false;
    while ((c = std::getc(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

#ifdef ZUVAVO_HAVE_READLINE
namespace {

const std::string* startText = nullptr;

int InsertStartText() {
    if (startText != nullptr) rl_insert_text(startText->c_str());
    return 0;
}

char** NoCompletion(const char*, int, int) {
    rl_attempted_completion_over = 1;
    return nullptr;
}

}  // namespace

std::optional<std::string> EditLine(const std::string& prompt, const std::string& initial, Completion completion) {
    rl_instream = stdin;
    rl_outstream = stderr;
    startText = &initial;
    rl_startup_hook = InsertStartText;
    rl_attempted_completion_function = completion == Completion::FileNames ? nullptr : NoCompletion;
    char* line = readline(prompt.c_str());
    rl_startup_hook = nullptr;
    startText = nullptr;
    if (line == nullptr) return std::nullopt;
    std::string text(line);
    std::free(line);
    return text;
}
#else
std::optional<std::string> EditLine(const std::string& prompt, const std::string& initial, Completion) {
    std::fputs(prompt.c_str(), stderr);
    if (!initial.empty()) std::fprintf(stderr, "[%s] ", initial.c_str());
    std::fflush(stderr);
    auto line = ReadScriptLine();
    if (line && line->empty()) return initial;
    return line;
}
#endif
