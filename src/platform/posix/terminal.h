// The console while prompts are drawn on it: the terminal with the cursor
// followed through everything written, what was typed while the terminal was
// asked where the cursor is, and the terminal's settings while an area is
// open. Used by the prompt areas and the line input only.
#pragma once

#include <cstdio>
#include <string>

#include "platform/posix/cursor_model.h"

// Standard input is a terminal: the prompts are interactive.
bool InputIsTerminal();

// Where prompts are drawn: standard error when it is a terminal, else the
// controlling terminal (/dev/tty); -1 when there is neither.
int ConsoleFd();

// Standard input is a terminal and there is a terminal to draw on: prompts
// are drawn on the console and erased when they close.
bool PromptsAreDrawn();

struct PromptConsole {
    int openAreas = 0;
    CursorModel cursor{80, 0, true};
    std::string typedAhead;  // came in while the terminal was asked where the cursor is
    bool answersReports = true;
    FILE* stream = nullptr;
};

PromptConsole& TheConsole();

// Our settings while an area is open: no echo and no line discipline, so
// that keys typed while a prompt is being drawn wait for the prompt instead
// of landing on the screen. A fatal signal gives the terminal its own
// settings back first.
void QuietTerminal();
void RestoreTerminal();

// While it lives, lines are read whole, up to Enter, but nothing typed is
// shown; then the settings are as they were.
class SilentLines {
public:
    SilentLines();
    ~SilentLines();
    SilentLines(const SilentLines&) = delete;
    SilentLines& operator=(const SilentLines&) = delete;

private:
    bool took_;
};

// Around a line typed by the terminal's own means (readline, or a plain
// line): the terminal's own settings, then ours again.
void GiveTerminalItsOwnSettings();
void TakeQuietSettings();

// A stop and a resize take their usual course, then are answered between
// keys again (see TakeStopRequest).
void LetStopsThrough();
void AnswerStopsAgain();

// While a line is typed without line editing the terminal has its own
// settings back: it echoes and edits the line itself, and Ctrl-Z stops the
// program at once.
struct OwnSettingsWhileEditing {
    OwnSettingsWhileEditing() {
        GiveTerminalItsOwnSettings();
        LetStopsThrough();
    }
    ~OwnSettingsWhileEditing() {
        AnswerStopsAgain();
        TakeQuietSettings();
    }
    OwnSettingsWhileEditing(const OwnSettingsWhileEditing&) = delete;
    OwnSettingsWhileEditing& operator=(const OwnSettingsWhileEditing&) = delete;
};

// The terminal turns "\n" into a return and a new line.
bool NewlineReturns();

int TerminalWidth();
int TerminalHeight();

// The console, with the cursor followed through everything written.
FILE* Followed();

// Where prompts write: the followed stream when they are drawn, else stderr.
FILE* PromptStream();

// Asks the terminal where the cursor is and returns its column, or -1 when
// no answer comes (a terminal that does not answer is not asked again);
// its row on the screen, from 0 at the top, goes to `row` if given.
int AskCursorColumn(int* row = nullptr);

// The next key that came in while the terminal was asked; false when none.
bool TakeTypedAhead(unsigned char& byte);

// Reads what has been typed into the typed-ahead keys until they hold at
// least `count` bytes; false when they do not within `ms` milliseconds.
// For looking at the rest of a key's escape sequence before it is read.
bool PeekTyped(size_t count, int ms);

// While the terminal has our settings, Ctrl-C is noted, to be answered
// between keys (see AnswerInterrupt, prompt_area.h); a read it comes in the
// middle of ends early.
bool InterruptAsked();

// Gives the terminal back its own settings and ends the program as Ctrl-C
// does: by SIGINT, which a shell reports as status 130.
[[noreturn]] void EndAsInterrupted();

// While the terminal has our settings, a stop (Ctrl-Z), a continue and a
// resize are noted, to be answered between keys; each is taken once.
bool TakeStopRequest();
bool TakeContinued();
bool TakeResize();

// The terminal is ours to set: our process group is its foreground one.
bool InForeground();

// Gives the terminal its own settings and stops the program, as Ctrl-Z
// asks; when the program is continued, the settings it had are taken again.
void StopAsAsked();

// Waits for one byte of standard input: the byte, -1 at end of input, or -2
// when Ctrl-C, a stop, a continue or a resize came first (see above).
int ReadInputByte();

// Puts the cursor at the start of a row of its own.
void StartRow(FILE* out);
