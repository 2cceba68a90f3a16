#include "platform/posix/line_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/posix/plain_line.h"
#include "platform/posix/prompt_area.h"
#include "platform/posix/terminal.h"

#ifdef ZUVAVO_HAVE_READLINE
#include <fnmatch.h>
#include <readline/readline.h>
#include <readline/tilde.h>
#endif

#ifdef ZUVAVO_HAVE_READLINE
namespace {

const LineOptions* lineOptions = nullptr;
bool selected = false;  // the initial text is still selected
std::vector<std::string> fileMatches;
size_t nextFileMatch = 0;
std::string promptText;
// A line taller than the room the screen has scrolls sideways on one row
// instead, since rows that have scrolled away cannot be erased.
bool sideways = false;
bool drawingWhole = false;
// The line that the names offered were offered for.
std::string offeredFor;

int Rows(size_t columns, int width) { return static_cast<int>(columns / static_cast<size_t>(width)) + 1; }

int drawnWidth = 80;  // the width readline last drew the line at

// What the line shows, whole or up to the cursor. When it scrolls sideways
// it shows one row at most, and the cursor stands where it was drawn.
std::string ShownLine(bool toCursor) {
    std::string text = promptText;
    if (rl_line_buffer != nullptr) text.append(rl_line_buffer, static_cast<size_t>(toCursor ? rl_point : rl_end));
    if (!sideways) return text;
    if (toCursor) {
        std::string upToCursor(static_cast<size_t>(std::max(0, TheConsole().cursor.Column())), ' ');
        return upToCursor;
    }
    const size_t room = static_cast<size_t>(std::max(1, drawnWidth - 1));
    if (text.size() > room) text.resize(room);
    return text;
}

void SetScreenSize() {
    drawnWidth = TerminalWidth();
    rl_set_screen_size(TerminalHeight(), drawnWidth);
}

// Scrolls sideways when the whole line does not fit below the prompt's
// other lines; true when that changed.
bool ChooseScrolling() {
    const size_t columns = promptText.size() + static_cast<size_t>(std::max(0, rl_end));
    const bool wanted = Rows(columns, TerminalWidth()) > RoomForEditedLine();
    if (wanted == sideways) return false;
    sideways = wanted;
    rl_variable_bind("horizontal-scroll-mode", sideways ? "on" : "off");
    return true;
}

// Draws the whole line again from the start of a row, at the width the
// terminal has now.
void DrawWhole() {
    SetScreenSize();
    ChooseScrolling();
    drawingWhole = true;
    rl_forced_update_display();
    drawingWhole = false;
}

// Readline's own drawing, unless the line has just grown too tall for the
// screen or short enough to wrap again: then the prompt is drawn again whole.
// Names offered for the line go once it has changed.
void Redisplay() {
    if (!drawingWhole && ShowsChoices() &&
        std::string_view(rl_line_buffer, static_cast<size_t>(rl_end)) != offeredFor) {
        HideChoices();  // draws the line again too
        return;
    }
    if (!drawingWhole && ChooseScrolling()) {
        RedrawPromptAreas();
        return;
    }
    rl_redisplay();
}

// While the program is stopped the terminal is the shell's: bracketed paste
// and readline's settings are taken back, and given again after.
void PauseLine(bool stopping) {
    if (stopping) {
        rl_deprep_terminal();
    } else {
        rl_prep_terminal(1);
    }
}

const EditedLine kEditedLine{ShownLine, DrawWhole, PauseLine};

int InsertStartText() {
    if (lineOptions != nullptr) rl_insert_text(lineOptions->initial.c_str());
    SetEditedLine(&kEditedLine);
    return 0;
}

// Readline lets go of the mark after the startup hook: the selection is made
// just before the first key is read.
int SelectStartText() {
    selected = lineOptions != nullptr && lineOptions->selected && rl_end > 0;
    if (!selected) return 0;
    rl_mark = 0;
    rl_point = rl_end;
    rl_activate_mark();  // readline shows the active region in reverse video
    rl_redisplay();
    return 0;
}

// Readline takes the terminal's settings as it finds them and shows what is
// typed only on a terminal that echoes: it finds the terminal's own settings,
// given back just before, and leaves ours behind when it is done.
void PrepareTerminal(int meta) {
    GiveTerminalItsOwnSettings();
    rl_prep_terminal(meta);
}

void RestoreQuietTerminal() {
    rl_deprep_terminal();
    TakeQuietSettings();
}

// The rest of an escape sequence whose ESC has just been read, as far as it
// has come in; it stays to be read.
std::string SequenceAfterEscape() {
    const std::string& typed = TheConsole().typedAhead;
    if (!PeekTyped(1, 50)) return "";
    if (typed[0] != '[' && typed[0] != 'O') return typed.substr(0, 1);
    for (size_t n = 1;; ++n) {
        if (!PeekTyped(n + 1, 50)) return typed.substr(0, n);
        const auto c = static_cast<unsigned char>(typed[n]);
        if (typed[0] == 'O' || (c >= 0x40 && c <= 0x7e)) return typed.substr(0, n + 1);
    }
}

void ClearLine() {
    rl_delete_text(0, rl_end);
    rl_point = 0;
    rl_mark = 0;
}

int NextInputByte(FILE* in) {
    for (;;) {
        (void)in;  // read by the prompt's own wait, which answers a resize and a stop between keys
        const int got = ReadPromptByte();
        const int key = got < 0 ? EOF : got;
        if (!selected || key == EOF) return key;
        selected = false;
        rl_deactivate_mark();
        if (key == 0x7f || key == 0x08) {  // Backspace clears the selection and is used up
            ClearLine();
            rl_redisplay();
            continue;
        }
        if (key == 0x1b) {
            const std::string rest = SequenceAfterEscape();
            if (rest == "[3~") {  // so does Delete
                TheConsole().typedAhead.erase(0, rest.size());
                ClearLine();
                rl_redisplay();
                continue;
            }
            if (rest == "[200~") ClearLine();  // a paste replaces the selection
            return key;
        }
        if (key >= 0x20) ClearLine();  // a printable key replaces it
        return key;
    }
}

char** NoCompletion(const char*, int, int) {
    rl_attempted_completion_over = 1;
    return nullptr;
}

// Matches the way a file dialog's filter does: "*.*" takes every name, and
// case does not matter.
bool MatchesPattern(const std::string& name, const std::string& pattern) {
    if (pattern == "*.*") return true;
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

bool IsFolderOrPreferred(const std::string& match) {
    struct stat st {};
    if (stat(match.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (lineOptions == nullptr || lineOptions->patterns.empty()) return true;
    const size_t slash = match.find_last_of('/');
    const std::string name = slash == std::string::npos ? match : match.substr(slash + 1);
    for (const std::string& pattern : lineOptions->patterns) {
        if (MatchesPattern(name, pattern)) return true;
    }
    return false;
}

char* NextFileName(const char*, int state) {
    if (state == 0) nextFileMatch = 0;
    if (nextFileMatch >= fileMatches.size()) return nullptr;
    return strdup(fileMatches[nextFileMatch++].c_str());
}

// File-name completion as the filter sees it: folders and the files it
// names; other files only when nothing else matches.
char** CompleteFileName(const char* text, int, int) {
    rl_attempted_completion_over = 1;
    rl_completion_append_character = '\0';
    std::vector<std::string> all, preferred;
    for (int state = 0;; ++state) {
        char* match = rl_filename_completion_function(text, state);
        if (match == nullptr) break;
        // A leading ~ is written out, so that the name taken is the one shown.
        char* expanded = tilde_expand(match);
        all.emplace_back(expanded);
        std::free(expanded);
        std::free(match);
    }
    for (const std::string& match : all) {
        if (IsFolderOrPreferred(match)) preferred.push_back(match);
    }
    fileMatches = preferred.empty() ? all : preferred;
    char** matches = rl_completion_matches(text, NextFileName);
    fileMatches.clear();
    if (matches != nullptr) rl_filename_completion_desired = 1;
    return matches;
}

// The names Tab offers, shown inside the prompt (as many as fit): readline's
// own list and its pager would scroll rows that the prompt cannot take back.
void DisplayMatches(char** matches, int count, int) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        std::string match = matches[i];
        struct stat st {};
        const bool folder = stat(match.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        while (match.size() > 1 && match.back() == '/') match.pop_back();
        const size_t slash = match.find_last_of('/');
        if (slash != std::string::npos && slash + 1 < match.size()) match.erase(0, slash + 1);
        names.push_back(match + (folder ? "/" : ""));
    }
    offeredFor.assign(rl_line_buffer, static_cast<size_t>(rl_end));
    ShowChoices(names);
}

void PrepareReadline(FILE* out) {
    static bool prepared = false;
    rl_instream = stdin;
    rl_outstream = out;
    if (prepared) return;
    prepared = true;
    rl_readline_name = "ZazoveVur";
    rl_change_environment = 0;
    // A stop, a resize and the fatal signals are the prompt's to answer:
    // it draws itself again and gives the terminal back its settings.
    rl_catch_signals = 0;
    rl_catch_sigwinch = 0;
    rl_completion_display_matches_hook = DisplayMatches;
    rl_initialize();
    // Set once the terminal is known: readline takes a terminal whose
    // drawing is not its own for one it cannot move the cursor on.
    rl_redisplay_function = Redisplay;
    // Clearing the screen would take the console's transcript with it:
    // Ctrl-L only draws the line again.
    rl_bind_key('L' & 0x1f, rl_refresh_line);
    rl_bind_keyseq("\\e\\C-l", rl_refresh_line);
    // Home, End and Delete as terminals of the vt220 and rxvt kind send them,
    // whatever the terminal's description names.
    rl_bind_keyseq("\\e[1~", rl_beg_of_line);
    rl_bind_keyseq("\\e[7~", rl_beg_of_line);
    rl_bind_keyseq("\\e[4~", rl_end_of_line);
    rl_bind_keyseq("\\e[8~", rl_end_of_line);
    rl_bind_keyseq("\\e[3~", rl_delete);
    // A selection shows in reverse video on every terminal.
    rl_variable_bind("enable-active-region", "on");
    rl_variable_bind("active-region-start-color", "\\e[7m");
    rl_variable_bind("active-region-end-color", "\\e[27m");
}

}  // namespace

bool LineEditing() { return PromptsAreDrawn(); }

std::optional<std::string> EditLine(const std::string& prompt, const LineOptions& options) {
    if (!PromptsAreDrawn()) return PlainLine(prompt, options.initial);
    FILE* out = Followed();
    StartRow(out);
    TheConsole().cursor.SetWidth(TerminalWidth());
    PrepareReadline(out);
    rl_getc_function = NextInputByte;
    lineOptions = &options;
    rl_startup_hook = InsertStartText;
    rl_pre_input_hook = SelectStartText;
    rl_attempted_completion_function = options.fileNames ? CompleteFileName : NoCompletion;
    rl_completer_word_break_characters = "";  // the whole line is one name
    rl_prep_term_function = PrepareTerminal;
    rl_deprep_term_function = RestoreQuietTerminal;
    promptText = prompt;
    sideways = false;
    rl_variable_bind("horizontal-scroll-mode", "off");
    SetScreenSize();
    char* line = readline(prompt.c_str());
    std::fflush(out);
    KeepEditedLine(ShownLine(false));  // the line as entered stays until the prompt closes
    rl_startup_hook = nullptr;
    rl_pre_input_hook = nullptr;
    lineOptions = nullptr;
    selected = false;
    if (line == nullptr) return std::nullopt;
    std::string text(line);
    std::free(line);
    return text;
}
#else
bool LineEditing() { return false; }

std::optional<std::string> EditLine(const std::string& prompt, const LineOptions& options) {
    return PlainLine(prompt, options.initial);
}
#endif
