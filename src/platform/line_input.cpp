#include "platform/line_input.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/plain_line.h"
#include "platform/terminal.h"

#ifdef ZUVAVO_HAVE_READLINE
#include <readline/readline.h>
#include <readline/tilde.h>
#endif

#ifdef ZUVAVO_HAVE_READLINE
namespace {

const std::string* startText = nullptr;
std::vector<std::string> sheetMatches;
size_t nextSheetMatch = 0;

int InsertStartText() {
    if (startText != nullptr) rl_insert_text(startText->c_str());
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

int NextInputByte(FILE* in) {
    unsigned char byte = 0;
    if (TakeTypedAhead(byte)) return byte;
    return rl_getc(in);
}

char** NoCompletion(const char*, int, int) {
    rl_attempted_completion_over = 1;
    return nullptr;
}

bool IsFolderOrSheet(const std::string& match) {
    struct stat st {};
    if (stat(match.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (match.size() < 4) return false;
    std::string ending = match.substr(match.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".bmp";
}

char* NextSheetName(const char*, int state) {
    if (state == 0) nextSheetMatch = 0;
    if (nextSheetMatch >= sheetMatches.size()) return nullptr;
    return strdup(sheetMatches[nextSheetMatch++].c_str());
}

// File-name completion as the first filter of the request sees it: folders
// and sheets; other files only when nothing else matches.
char** CompleteSheetName(const char* text, int, int) {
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
        if (IsFolderOrSheet(match)) preferred.push_back(match);
    }
    sheetMatches = preferred.empty() ? all : preferred;
    char** matches = rl_completion_matches(text, NextSheetName);
    sheetMatches.clear();
    if (matches != nullptr) rl_filename_completion_desired = 1;
    return matches;
}

void PrepareReadline(FILE* out) {
    static bool prepared = false;
    rl_instream = stdin;
    rl_outstream = out;
    if (prepared) return;
    prepared = true;
    rl_readline_name = "ZazoveVur";
    rl_change_environment = 0;
    rl_initialize();
    // Clearing the screen would take the console's transcript with it:
    // Ctrl-L only draws the line again.
    rl_bind_key('L' & 0x1f, rl_refresh_line);
    rl_bind_keyseq("\\e\\C-l", rl_refresh_line);
}

}  // namespace

bool LineEditing() { return PromptsAreDrawn(); }

std::optional<std::string> EditLine(const std::string& prompt, const std::string& initial, Completion completion) {
    if (!PromptsAreDrawn()) return PlainLine(prompt, initial);
    FILE* out = Followed();
    StartRow(out);
    TheConsole().cursor.SetWidth(TerminalWidth());
    PrepareReadline(out);
    rl_getc_function = NextInputByte;
    startText = &initial;
    rl_startup_hook = InsertStartText;
    rl_attempted_completion_function = completion == Completion::SheetNames ? CompleteSheetName : NoCompletion;
    rl_completer_word_break_characters = "";  // the whole line is one name
    rl_prep_term_function = PrepareTerminal;
    rl_deprep_term_function = RestoreQuietTerminal;
    char* line = readline(prompt.c_str());
    std::fflush(out);
    rl_startup_hook = nullptr;
    startText = nullptr;
    if (line == nullptr) return std::nullopt;
    std::string text(line);
    std::free(line);
    return text;
}
#else
bool LineEditing() { return false; }

std::optional<std::string> EditLine(const std::string& prompt, const std::string& initial, Completion) {
    return PlainLine(prompt, initial);
}
#endif
