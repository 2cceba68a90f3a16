#include "platform/prompt_area.h"

#include <algorithm>
#include <cstdio>

#include "platform/terminal.h"

PromptArea::PromptArea() {
    if (!PromptsAreDrawn()) return;
    PromptConsole& console = TheConsole();
    FILE* out = Followed();
    if (console.openAreas == 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        QuietTerminal();
        const int width = TerminalWidth();
        const int column = AskCursorColumn();
        console.cursor = CursorModel(width, std::max(column, 0), NewlineReturns());
        // Without an answer the column is not known: the area starts on the
        // next row and gives that row back when it closes.
        if (column < 0) std::fputs("\r\n", out);
    }
    ++console.openAreas;
    open_ = true;
    startRow_ = console.cursor.Row();
    startColumn_ = console.cursor.Column();
}

PromptArea::~PromptArea() {
    if (!open_) return;
    Erase();
    if (--TheConsole().openAreas == 0) RestoreTerminal();
}

void PromptArea::Line(const std::string& text) {
    FILE* out = PromptStream();
    if (open_) TheConsole().cursor.SetWidth(TerminalWidth());
    StartRow(out);
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void PromptArea::Hint(const std::string& text) {
    if (!open_ || static_cast<int>(text.size()) < TerminalWidth()) Line(text);
}

void PromptArea::Erase() {
    if (!open_) return;
    FILE* out = Followed();
    CursorModel& cursor = TheConsole().cursor;
    // Row by row: some terminals keep a screen cleared whole in their
    // history, as if it had scrolled away.
    std::string moves;
    const int up = cursor.Row() - startRow_;
    const int below = cursor.LowestRow() - startRow_;
    const std::string toStart = startColumn_ > 0 ? "\r\x1b[" + std::to_string(startColumn_ + 1) + "G" : "\r";
    if (up > 0) moves += "\x1b[" + std::to_string(up) + "A";
    if (up < 0) moves += "\x1b[" + std::to_string(-up) + "B";
    moves += toStart + "\x1b[K";
    for (int row = 1; row <= below; ++row) moves += "\x1b[B\x1b[2K";
    if (below > 0) moves += "\x1b[" + std::to_string(below) + "A" + toStart;
    std::fputs(moves.c_str(), out);
    std::fflush(out);
    cursor.ForgetBelow();
}
