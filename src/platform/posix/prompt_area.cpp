#include "platform/posix/prompt_area.h"

#include <algorithm>
#include <cstdio>

#include "platform/posix/terminal.h"

namespace {

struct Drawn {
    std::string text;
    bool hint = false;  // drawn only on a row wide enough for it
};

// An open area: where it starts on the console and the lines it holds.
struct Record {
    int startRow = 0;
    int startColumn = 0;
    std::vector<Drawn> lines;
};

// The open areas, outermost first; the first `hidden` of them are covered
// by the inner ones.
std::vector<Record> records;
size_t hidden = 0;
std::vector<std::string> choices;     // names offered above the edited line
std::vector<std::string> choiceRows;  // as they were last drawn
const EditedLine* edited = nullptr;
int drawnWidth = 80;  // the width the areas were drawn at

bool Shows(const Drawn& line, int width) { return !line.hint || static_cast<int>(line.text.size()) < width; }

// The rows a line takes at `width`: broken between words where it is longer,
// each row after the first indented as the line is, so that a dialog's text
// reads as a paragraph in a narrow terminal. A word longer than a row is cut
// where the row ends.
std::vector<std::string> WrappedRows(const std::string& text, int width) {
    const size_t columns = width > 1 ? static_cast<size_t>(width) : 1;
    size_t indent = text.find_first_not_of(' ');
    if (indent == std::string::npos || 2 * indent >= columns) indent = 0;
    std::vector<std::string> rows;
    std::string rest = text;
    while (rest.size() > columns) {
        // A blank right after the last column lets the row end on a whole word.
        size_t cut = rest.rfind(' ', columns);
        size_t next = cut;
        if (cut == std::string::npos || cut <= indent) {
            cut = next = columns;
        } else {
            while (cut > indent && rest[cut - 1] == ' ') --cut;
            while (next < rest.size() && rest[next] == ' ') ++next;
        }
        rows.push_back(rest.substr(0, cut));
        if (next >= rest.size()) return rows;
        rest = std::string(indent, ' ') + rest.substr(next);
    }
    rows.push_back(rest);
    return rows;
}

// One row of its own; the terminal wraps what is longer.
void WriteRow(FILE* out, const std::string& text) {
    StartRow(out);
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
}

void WriteLine(FILE* out, const std::string& text, int width) {
    for (const std::string& row : WrappedRows(text, width)) WriteRow(out, row);
}

// What the areas from `first` on show, as the console is fed it.
// `shownAt` is the width the hints were left out at.
void FeedShown(CursorModel& model, size_t first, const std::vector<std::string>& listRows, bool toCursor, int shownAt) {
    const auto line = [&model](const std::string& text) {
        if (model.Column() != 0) model.Feed("\n");
        model.Feed(text + "\n");
    };
    for (size_t i = first; i < records.size(); ++i) {
        for (const Drawn& drawn : records[i].lines) {
            if (!Shows(drawn, shownAt)) continue;
            for (const std::string& row : WrappedRows(drawn.text, shownAt)) line(row);
        }
    }
    for (const std::string& row : listRows) line(row);
    if (edited != nullptr && edited->shown != nullptr) {
        if (model.Column() != 0) model.Feed("\n");
        model.Feed(edited->shown(toCursor));
    }
}

// The rows, from the outermost area's first, that the areas from `first`
// on take at `width`, the cursor's row included.
int RowsTaken(size_t first, const std::vector<std::string>& listRows, int width) {
    CursorModel model(width, records.empty() ? 0 : records[0].startColumn, NewlineReturns());
    FeedShown(model, first, listRows, false, width);
    return model.LowestRow() + 1;
}

// The same, with the row that the edited line's Enter moves down to: the
// screen must hold it too, or it scrolls a row that is not taken back.
int RowsNeeded(size_t first, const std::vector<std::string>& listRows, int width) {
    const bool editing = edited != nullptr && edited->shown != nullptr;
    return RowsTaken(first, listRows, width) + (editing ? 1 : 0);
}

// The names offered, in columns down the rows, in at most `rows` rows; the
// last row says how many more there are when they do not all fit.
std::vector<std::string> LayOut(const std::vector<std::string>& names, int width, int rows) {
    const std::string indent = "   ";
    size_t longest = 1;
    for (const std::string& name : names) longest = std::max(longest, name.size());
    const size_t columnWidth = longest + 2;
    const size_t usable = width > static_cast<int>(indent.size()) ? static_cast<size_t>(width) - indent.size() : 1;
    const size_t columns = std::max<size_t>(1, (usable + 2) / columnWidth);
    // A name wider than the row takes more than one row.
    const int rowsEach = columns > 1 ? 1 : std::max(1, static_cast<int>((indent.size() + longest + width - 1) / width));
    const size_t fit = static_cast<size_t>(std::max(1, rows) / rowsEach);
    size_t shownRows = (names.size() + columns - 1) / columns;
    size_t shown = names.size();
    if (shownRows > fit) {
        shownRows = std::max(1, std::max(1, rows) - 1) / rowsEach;
        if (rows <= 1) shownRows = 0;
        shown = shownRows * columns;
    }
    std::vector<std::string> out;
    for (size_t row = 0; row < shownRows; ++row) {
        std::string text = indent;
        for (size_t column = 0; column < columns; ++column) {
            const size_t at = column * shownRows + row;
            if (at >= shown) break;
            std::string cell = names[at];
            if (column + 1 < columns && (column + 1) * shownRows + row < shown) cell.resize(columnWidth, ' ');
            text += cell;
        }
        out.push_back(text);
    }
    if (shown < names.size()) out.push_back(indent + "... and " + std::to_string(names.size() - shown) + " more");
    return out;
}

// Moves the cursor back to a place the areas began at and clears every row
// they took below it. Row by row: some terminals keep a screen cleared whole
// in their history, as if it had scrolled away.
void EraseBackTo(int row, int column) {
    FILE* out = Followed();
    CursorModel& cursor = TheConsole().cursor;
    std::string moves;
    const int up = cursor.Row() - row;
    const int below = cursor.LowestRow() - row;
    const std::string toStart = column > 0 ? "\r\x1b[" + std::to_string(column + 1) + "G" : "\r";
    if (up > 0) moves += "\x1b[" + std::to_string(up) + "A";
    if (up < 0) moves += "\x1b[" + std::to_string(-up) + "B";
    moves += toStart + "\x1b[K";
    for (int r = 1; r <= below; ++r) moves += "\x1b[B\x1b[2K";
    if (below > 0) moves += "\x1b[" + std::to_string(below) + "A" + toStart;
    std::fputs(moves.c_str(), out);
    std::fflush(out);
    cursor.ForgetBelow();
}

// Draws every open area again from the outermost one's start, covering the
// outer ones as far as needed for the rest to fit on the screen.
void Redraw() {
    if (records.empty()) return;
    FILE* out = Followed();
    CursorModel& cursor = TheConsole().cursor;
    const int width = TerminalWidth();
    const int height = TerminalHeight();
    cursor.SetWidth(width);
    EraseBackTo(records[0].startRow, records[0].startColumn);
    drawnWidth = width;
    choiceRows.clear();
    if (!choices.empty()) {
        const int left = height - RowsNeeded(0, {}, width);
        choiceRows = LayOut(choices, width, std::max(1, left));
    }
    hidden = 0;
    while (hidden + 1 < records.size() && RowsNeeded(hidden, choiceRows, width) > height) ++hidden;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].startRow = cursor.Row();
        records[i].startColumn = cursor.Column();
        if (i < hidden) continue;
        for (const Drawn& drawn : records[i].lines) {
            if (Shows(drawn, width)) WriteLine(out, drawn.text, width);
        }
    }
    for (const std::string& row : choiceRows) WriteRow(out, row);  // laid out for the width already
    if (edited != nullptr && edited->draw != nullptr) {
        StartRow(out);
        edited->draw();
    }
    std::fflush(out);
}

// Opens the outermost area where the cursor stands: its column is asked
// from the terminal.
void StartAtCursor() {
    PromptConsole& console = TheConsole();
    FILE* out = Followed();
    const int width = TerminalWidth();
    const int column = AskCursorColumn();
    console.cursor = CursorModel(width, std::max(column, 0), NewlineReturns());
    // Without an answer the column is not known: the area starts on the
    // next row and gives that row back when it closes.
    if (column < 0) std::fputs("\r\n", out);
}

// After a resize the terminal has wrapped again what it shows at the new
// width: the start of the areas is found from the cursor, as far up as the
// lines shown take rows at the new width.
void DrawAtNewWidth() {
    if (records.empty()) return;
    const int width = TerminalWidth();
    const bool returns = NewlineReturns();
    // The text before the start on its row is taken to begin that row.
    CursorModel before(width, 0, returns);
    before.Feed(std::string(static_cast<size_t>(records[0].startColumn), ' '));
    CursorModel toCursor = before;
    FeedShown(toCursor, hidden, choiceRows, true, drawnWidth);
    CursorModel whole = before;
    FeedShown(whole, hidden, choiceRows, false, drawnWidth);
    int up = toCursor.Row() - before.Row();
    int below = std::max(whole.LowestRow(), toCursor.Row()) - before.Row();
    int column = std::min(before.Column(), width - 1);
    // A terminal that keeps the cursor's row as it wraps the lines again
    // pushes the rows above into its history: the areas begin at the top
    // row then, and what went up with the start stays there.
    int screenRow = -1;
    if (AskCursorColumn(&screenRow) >= 0 && up > screenRow) {
        below -= up - screenRow;
        up = screenRow;
        column = 0;
    }
    std::string moves;
    if (up > 0) moves += "\x1b[" + std::to_string(up) + "A";
    const std::string toStart = column > 0 ? "\r\x1b[" + std::to_string(column + 1) + "G" : "\r";
    moves += toStart + "\x1b[K";
    for (int r = 1; r <= below; ++r) moves += "\x1b[B\x1b[2K";
    if (below > 0) moves += "\x1b[" + std::to_string(below) + "A" + toStart;
    PromptConsole& console = TheConsole();
    console.cursor = CursorModel(width, column, returns);
    FILE* out = Followed();
    std::fputs(moves.c_str(), out);
    console.cursor = CursorModel(width, column, returns);
    records[0].startRow = 0;
    records[0].startColumn = column;
    Redraw();
}

// Ctrl-Z: the areas are taken away and the terminal has its own settings
// while the program is stopped; then they are drawn again where the cursor
// is.
void StopAndGoOn() {
    if (records.empty()) {
        StopAsAsked();
        return;
    }
    // The shell begins what it says about the stop on a row of its own.
    EraseBackTo(records[0].startRow, records[0].startColumn);
    const bool pause = edited != nullptr && edited->pause != nullptr && InForeground();
    if (pause) edited->pause(true);
    StopAsAsked();
    if (pause) edited->pause(false);
    StartAtCursor();
    records[0].startRow = TheConsole().cursor.Row();
    records[0].startColumn = TheConsole().cursor.Column();
    Redraw();
}

void AnswerSignals() {
    AnswerInterrupt();
    bool resized = TakeResize();
    if (TakeStopRequest()) {
        StopAndGoOn();
        TakeContinued();
        TakeResize();
        resized = false;  // drawn again at the width it has now
    }
    if (TakeContinued() && !records.empty()) {
        // Continued after a stop that was not ours to answer: the areas
        // may stand anywhere now; they are drawn again at the cursor.
        TakeQuietSettings();
        StartAtCursor();
        Redraw();
    }
    if (resized) DrawAtNewWidth();
}

}  // namespace

PromptArea::PromptArea() {
    if (!PromptsAreDrawn()) return;
    PromptConsole& console = TheConsole();
    if (console.openAreas == 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        QuietTerminal();
        StartAtCursor();
        records.clear();
        hidden = 0;
    }
    ++console.openAreas;
    open_ = true;
    depth_ = records.size();
    records.push_back({console.cursor.Row(), console.cursor.Column(), {}});
}

PromptArea::~PromptArea() {
    if (!open_) return;
    Erase();
    records.resize(depth_);
    hidden = std::min(hidden, records.size());
    if (--TheConsole().openAreas == 0) RestoreTerminal();
}

void PromptArea::Add(const std::string& text, bool hint) {
    FILE* out = PromptStream();
    if (!open_) {
        StartRow(out);
        std::fputs(text.c_str(), out);
        std::fputc('\n', out);
        std::fflush(out);
        return;
    }
    const int width = TerminalWidth();
    TheConsole().cursor.SetWidth(width);
    drawnWidth = width;
    records[depth_].lines.push_back({text, hint});
    const bool last = depth_ + 1 == records.size() && edited == nullptr && choiceRows.empty();
    if (!last || RowsNeeded(hidden, {}, width) > TerminalHeight()) {
        Redraw();
        return;
    }
    if (Shows(records[depth_].lines.back(), width)) WriteLine(out, text, width);
    std::fflush(out);
}

void PromptArea::Line(const std::string& text) { Add(text, false); }

void PromptArea::Hint(const std::string& text) {
    if (!open_) {
        if (static_cast<int>(text.size()) < TerminalWidth()) Add(text, false);
        return;
    }
    Add(text, true);
}

void PromptArea::Erase() {
    if (!open_) return;
    Record& mine = records[depth_];
    mine.lines.clear();
    if (depth_ + 1 == records.size()) {
        choices.clear();
        choiceRows.clear();
    }
    if (hidden > 0 || depth_ + 1 != records.size()) {
        Redraw();
        return;
    }
    EraseBackTo(mine.startRow, mine.startColumn);
}

void SetEditedLine(const EditedLine* line) {
    edited = line;
    if (line == nullptr) {
        choices.clear();
        choiceRows.clear();
    }
}

void ShowChoices(const std::vector<std::string>& names) {
    choices = names;
    Redraw();
}

bool ShowsChoices() { return !choices.empty(); }

void HideChoices() {
    if (choices.empty()) return;
    choices.clear();
    choiceRows.clear();
    Redraw();
}

void KeepEditedLine(const std::string& shown) {
    if (!records.empty()) {
        std::vector<Drawn>& lines = records.back().lines;
        for (const std::string& row : choiceRows) lines.push_back({row, false});
        lines.push_back({shown, false});
    }
    SetEditedLine(nullptr);
}

void RedrawPromptAreas() { Redraw(); }

int RoomForEditedLine() {
    const int width = TerminalWidth();
    CursorModel model(width, 0, true);
    if (!records.empty()) {
        for (const Drawn& drawn : records.back().lines) {
            if (!Shows(drawn, width)) continue;
            for (const std::string& row : WrappedRows(drawn.text, width)) model.Feed(row + "\n");
        }
    }
    for (const std::string& row : choiceRows) model.Feed(row + "\n");
    return TerminalHeight() - model.Row() - 1;  // and the row Enter moves down to
}

void AnswerInterrupt() {
    if (!InterruptAsked()) return;
    if (!records.empty()) EraseBackTo(records[0].startRow, records[0].startColumn);
    EndAsInterrupted();
}

int ReadPromptByte() {
    for (;;) {
        unsigned char byte = 0;
        if (TakeTypedAhead(byte)) return byte;
        AnswerSignals();
        if (TakeTypedAhead(byte)) return byte;  // keys typed while the terminal was asked
        const int got = ReadInputByte();
        if (got != -2) return got;
    }
}
