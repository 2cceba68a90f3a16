// The program at a real terminal: tmux gives it a pane of its own, the test
// types with send-keys and reads the screen with capture-pane. Each run ends
// with the screen compared, line for line, with the transcript that a script
// run of the same sheet and distance prints: the prompts must leave nothing
// behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/bmp_builder.h"
#include "support/run_program.h"
#include "support/transcript.h"

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string Capture(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
}

// Splits text into lines without their trailing blanks; empty lines at the
// end are dropped (the screen's unused rows, the transcript's last line end).
Lines SplitLines(const std::string& text) {
    Lines lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string Joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The text with every run of blanks and line ends made one blank: a prompt's
// prose as it reads, however a narrow terminal breaks it into rows.
std::string Flat(const std::string& text) {
    std::string flat;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank || (!flat.empty() && flat.back() != ' ')) flat.push_back(blank ? ' ' : c);
    }
    return flat;
}

bool TmuxMissing() { return std::system("tmux -V >/dev/null 2>&1") != 0; }

// A tmux server of the test's own with one pane running `command` in `dir`.
class Pane {
public:
    // `redirect` is added to the program's command line ("> out.txt"),
    // `env` to its environment ("HOME=/x").
    // With `shell`, the pane runs an interactive shell with job control
    // instead, and `./run` in `dir` starts the program from it as a job of
    // its own; Exit does not tell when it ends.
    Pane(const std::string& dir, int width, int height, const std::string& command, const std::string& redirect = "",
         const std::string& env = "", bool shell = false) {
        static std::atomic<int> count{0};
        socket_ = "zuvavo-e2e-" + std::to_string(getpid()) + "-" + std::to_string(count++);
        const std::string config = dir + "/tmux.conf";
        FILE* file = std::fopen(config.c_str(), "w");
        if (file != nullptr) {
            // The program sees the terminal most desktops name; tmux still
            // sends Home and End as a vt220 does.
            std::fputs(
                "set -g history-limit 10000\nset -g status off\n"
                "set -g default-shell /bin/sh\nset -g default-terminal xterm-256color\n",
                file);
            std::fclose(file);
        }
        tmux_ = "tmux -L " + socket_ + " -f " + Quote(config);
        // The shell stays as the program's parent and keeps its exit status;
        // then the pane stays open, showing what the program left.
        statusFile_ = dir + "/exit-status";
        const std::string program = "env INPUTRC=/dev/null " + env + " " + Quote(ZAZOVEVUR_PATH) + " " + redirect +
                                    "; echo $? > " + Quote(statusFile_ + ".part") + " && mv " +
                                    Quote(statusFile_ + ".part") + " " + Quote(statusFile_) + "; exec sleep 600";
        std::string line = command.empty() ? program : command + "; " + program;
        if (shell) {
            const std::string script = dir + "/run";
            if (FILE* run = std::fopen(script.c_str(), "w")) {
                std::fputs(("#!/bin/sh\nexec env INPUTRC=/dev/null " + env + " " + Quote(ZAZOVEVUR_PATH) + " " +
                            redirect + "\n")
                               .c_str(),
                           run);
                std::fclose(run);
            }
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
            line = "env PS1='$ ' bash --norc --noprofile -i";
        }
        Capture(tmux_ + " new-session -d -s z -x " + std::to_string(width) + " -y " + std::to_string(height) + " -c " +
                Quote(dir) + " " + Quote(line) + " 2>&1");
    }
    ~Pane() { Capture(tmux_ + " kill-server 2>&1"); }

    void Keys(const std::string& keys) { Capture(tmux_ + " send-keys -t z " + keys + " 2>&1"); }
    void Type(const std::string& text) { Capture(tmux_ + " send-keys -t z -l " + Quote(text) + " 2>&1"); }
    // Pastes as a terminal does, marked as a paste when the program asked
    // for that.
    void Paste(const std::string& text) {
        Capture(tmux_ + " set-buffer -b z -- " + Quote(text) + " 2>&1");
        Capture(tmux_ + " paste-buffer -p -d -b z -t z 2>&1");
    }
    void Resize(int width, int height) {
        Capture(tmux_ + " resize-window -t z -x " + std::to_string(width) + " -y " + std::to_string(height) + " 2>&1");
    }
    // The visible screen with its colours and attributes as escape sequences.
    std::string Attributes() { return Capture(tmux_ + " capture-pane -p -e -t z 2>/dev/null"); }

    // Everything the pane shows, its scrolled-off history included, with
    // wrapped rows joined into the lines that were written.
    Lines Screen() { return SplitLines(Capture(tmux_ + " capture-pane -p -J -S - -t z 2>/dev/null")); }
    // The visible screen row by row, as the terminal wrapped it.
    Lines Rows() { return SplitLines(Capture(tmux_ + " capture-pane -p -t z 2>/dev/null")); }

    // Waits for the screen to show something; generous, for a loaded machine.
    bool WaitUntil(const std::function<bool(const std::string&)>& done) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            if (done(Joined(Screen()))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool WaitFor(const std::string& text) {
        return WaitUntil([&](const std::string& screen) { return screen.find(text) != std::string::npos; });
    }
    bool WaitGone(const std::string& text) {
        return WaitUntil([&](const std::string& screen) { return screen.find(text) == std::string::npos; });
    }
    // The same for a prompt's prose, which a narrow terminal breaks between
    // words (see Flat).
    bool WaitForText(const std::string& text) {
        return WaitUntil([&](const std::string& screen) { return Flat(screen).find(Flat(text)) != std::string::npos; });
    }
    bool WaitGoneText(const std::string& text) {
        return WaitUntil([&](const std::string& screen) { return Flat(screen).find(Flat(text)) == std::string::npos; });
    }

    // Presses Enter at the final prompt until the program has ended; its exit
    // status, or -1 when it does not end.
    int Exit() {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        auto lastPress = Clock::now() - std::chrono::seconds(1);
        while (Clock::now() < deadline) {
            FILE* file = std::fopen(statusFile_.c_str(), "r");
            int status = -1;
            if (file != nullptr) {
                const bool read = std::fscanf(file, "%d", &status) == 1;
                std::fclose(file);
                if (read) return status;
            }
            if (Clock::now() - lastPress > std::chrono::milliseconds(300)) {
                Keys("Enter");  // typed-ahead keys are discarded by the prompt, so press again until it ends
                lastPress = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    std::string socket_;
    std::string tmux_;
    std::string statusFile_;
};

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// What `seq 1 count` prints.
Lines Numbers(int count) {
    Lines numbers;
    for (int i = 1; i <= count; ++i) numbers.push_back(std::to_string(i));
    return numbers;
}

const std::string kTitle = "Please select a sprite sheet (bitmap)";
const std::string kFilter = "Sprite sheets (*.bmp, *.png)";
const std::string kLabel = "Please type in a ''Sprite Seperation Distance'' of your sprites";
const std::string kEmpty = "Please type in a sprite seperation distance";
const std::string kNotHex = "The value you typed is not a hexadecimal value (use only digits from 0 to F)";

class TerminalRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (TmuxMissing()) GTEST_SKIP() << "tmux is not installed";
#ifndef ZUVAVO_HAVE_READLINE
        GTEST_SKIP() << "built without GNU readline: the prompts read plain lines";
#endif
        dir_ = MakeTempDir();
        std::filesystem::copy_file(SourcePath("samples/sheet.bmp"), dir_ + "/sheet.bmp");
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // What a script run with this input prints, and its exit status; run in
    // a folder of its own that holds the sample sheet, or in `dir`.
    static ProgramResult Expected(const std::string& input, const std::string& dir = "") {
        if (!dir.empty()) return RunZazoveVur(input, {dir, ""});
        const std::string own = MakeTempDir();
        std::filesystem::copy_file(SourcePath("samples/sheet.bmp"), own + "/sheet.bmp");
        ProgramResult result = RunZazoveVur(input, {own, ""});
        std::filesystem::remove_all(own);
        return result;
    }

    // Waits for the final prompt, compares the whole screen with `before`
    // followed by the transcript, ends the program with `keys` and Enter,
    // and compares the screen it leaves once more.
    void ExpectTranscript(Pane& pane, const ProgramResult& expected, const Lines& before = {},
                          const std::string& keys = "") {
        ASSERT_TRUE(pane.WaitFor(kFinalPromptText)) << Joined(pane.Screen());
        Lines want = before;
        for (const std::string& line : SplitLines(expected.out)) want.push_back(line);
        EXPECT_EQ(Joined(pane.Screen()), Joined(want));
        if (!keys.empty()) pane.Keys(keys);
        EXPECT_EQ(pane.Exit(), expected.status);
        EXPECT_EQ(Joined(pane.Screen()), Joined(want)) << "after the final prompt";
    }

    // At the distance prompt: takes the field as it stands.
    static void AcceptDistance(Pane& pane) {
        ASSERT_TRUE(pane.WaitFor("   0x1")) << Joined(pane.Screen());
        pane.Keys("Enter");
    }

    std::string dir_;
};

TEST_F(TerminalRun, FullRunWithTheSheetNameCompletedByTab) {
    Pane pane(dir_, 80, 24, "");
    ASSERT_TRUE(pane.WaitFor("File name:")) << Joined(pane.Screen());
    const std::string request = Joined(pane.Screen());
    EXPECT_NE(request.find(" Bitmap:\n"), std::string::npos) << request;
    EXPECT_NE(request.find(kTitle), std::string::npos) << request;
    EXPECT_NE(request.find(kFilter), std::string::npos) << request;
    pane.Type("sh");
    pane.Keys("Tab");
    ASSERT_TRUE(pane.WaitFor("File name: sheet.bmp")) << Joined(pane.Screen());
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor(kLabel)) << Joined(pane.Screen());
    const std::string dialog = Joined(pane.Screen());
    EXPECT_NE(dialog.find(" Bitmap:  \"sheet.bmp\"\n"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Zuvavo ==\n"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("(It must be a Hexadecimal value, maximum of 8 digits)"), std::string::npos) << dialog;
    AcceptDistance(pane);
    ExpectTranscript(pane, Expected("sheet.bmp\n1\n"));
}

TEST_F(TerminalRun, TabOffersFoldersAndSheetsFirst) {
    for (const char* name : {"a1.bmp", "a2.BMP", "a3.png", "a.txt", "notes.txt"})
        std::fclose(std::fopen((dir_ + "/" + name).c_str(), "w"));
    std::filesystem::create_directory(dir_ + "/art");
    Pane pane(dir_, 80, 24, "");
    ASSERT_TRUE(pane.WaitFor("File name:"));
    pane.Type("a");
    pane.Keys("Tab Tab");
    ASSERT_TRUE(pane.WaitFor("a1.bmp")) << Joined(pane.Screen());
    const std::string offered = Joined(pane.Screen());
    EXPECT_NE(offered.find("a2.BMP"), std::string::npos) << offered;
    EXPECT_NE(offered.find("a3.png"), std::string::npos) << offered;
    EXPECT_NE(offered.find("art/"), std::string::npos) << offered;
    EXPECT_EQ(offered.find("a.txt"), std::string::npos) << "a sheet or folder matches, so other files are not offered";
    pane.Keys("C-u");
    pane.Type("no");
    pane.Keys("Tab");  // nothing but a text file matches: it is completed all the same
    ASSERT_TRUE(pane.WaitFor("File name: notes.txt")) << Joined(pane.Screen());
    pane.Keys("C-u");
    pane.Type("sheet");  // the default extension is added
    pane.Keys("Enter");
    AcceptDistance(pane);
    ExpectTranscript(pane, Expected("sheet.bmp\n1\n"));
}

TEST_F(TerminalRun, RefusedNameIsAskedForAgain) {
    struct Case {
        std::string name;
        std::string refusal;
    };
    const Case cases[] = {
        {"nosuch.bmp", "File not found; check the name."},
        {std::string(300, 'n') + ".bmp", "The name is too long."},  // longer than a file name may be
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        Pane pane(dir_, 80, 24, "");
        ASSERT_TRUE(pane.WaitFor("File name:"));
        pane.Type(c.name);
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor(c.refusal)) << Joined(pane.Screen());
        ASSERT_TRUE(pane.WaitFor("File name: " + c.name)) << "the field keeps the name as typed";
        const std::string refused = Joined(pane.Screen());
        EXPECT_EQ(refused.find(kTitle), refused.rfind(kTitle)) << "the request is drawn once:\n" << refused;
        EXPECT_EQ(refused.find("File name:"), refused.rfind("File name:")) << refused;
        pane.Keys("C-u");
        pane.Type("sheet.bmp");
        pane.Keys("Enter");
        AcceptDistance(pane);
        ExpectTranscript(pane, Expected("sheet.bmp\n1\n"));
    }
}

// What is typed is not always the name of the file: "~" is the home folder,
// and the default extension is found in either case. The transcript shows
// the file that was opened.
TEST_F(TerminalRun, EnteredNameIsTheFileThatOpens) {
    std::filesystem::copy_file(dir_ + "/sheet.bmp", dir_ + "/UP.BMP");
    struct Case {
        std::string typed;
        std::string opened;
    };
    const Case cases[] = {
        {"~/sheet.bmp", dir_ + "/sheet.bmp"},
        {"~/sheet", dir_ + "/sheet.bmp"},
        {"UP", "UP.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Run before the pane's run, which writes into the same folder.
        const ProgramResult expected = Expected(c.opened + "\n1\n", dir_);
        Pane pane(dir_, 100, 24, "", "", "HOME=" + Quote(dir_));
        ASSERT_TRUE(pane.WaitFor("File name:"));
        pane.Type(c.typed);
        pane.Keys("Enter");
        AcceptDistance(pane);
        ExpectTranscript(pane, expected);
    }
}

TEST_F(TerminalRun, FinalPromptShowsNothingOfWhatIsTyped) {
    Pane pane(dir_, 80, 24, "");
    ASSERT_TRUE(pane.WaitFor("File name:"));
    pane.Keys("Enter");
    ExpectTranscript(pane, Expected(""), {}, "a Escape x");
}

// The "1" shows selected when the dialog opens, as a dialog's field does
// when it gets the focus.
TEST_F(TerminalRun, FirstKeyReplacesTheSelectedDistance) {
    struct Case {
        const char* keys;  // send-keys names, or text to paste after "paste:"
        std::string distance;
    };
    const Case cases[] = {
        {"3", "3"},       {"paste:42", "42"}, {"BSpace 7", "7"}, {"DC 7", "7"},
        {"Home 2", "21"}, {"Left 2", "21"},   {"End 2", "12"},   {"", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // No frames of the case before: standard error, on the screen, would
        // tell of those numbered above this run's last one.
        std::filesystem::remove_all(dir_ + "/Frames");
        Pane pane(dir_, 80, 24, "");
        ASSERT_TRUE(pane.WaitFor("File name:"));
        pane.Type("sheet.bmp");
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor("   0x1")) << Joined(pane.Screen());
        EXPECT_TRUE(pane.WaitUntil([&](const std::string&) {
            return pane.Attributes().find("0x\x1b[7m1") != std::string::npos;
        })) << pane.Attributes();
        const std::string keys = c.keys;
        if (keys.rfind("paste:", 0) == 0) {
            pane.Paste(keys.substr(6));
        } else if (!keys.empty()) {
            pane.Keys(keys);
        }
        pane.Keys("Enter");
        ExpectTranscript(pane, Expected("sheet.bmp\n" + c.distance + "\n"));
    }
}

TEST_F(TerminalRun, DistanceTypedAheadReplacesTheSelection) {
    Pane pane(dir_, 80, 24, "");
    ASSERT_TRUE(pane.WaitFor("File name:"));
    pane.Type("sheet.bmp");
    pane.Keys("Enter 5 Enter");  // before the dialog shows
    ExpectTranscript(pane, Expected("sheet.bmp\n5\n"));
}

TEST_F(TerminalRun, DistanceMessagesWaitForAKeyAndGiveTheFieldBack) {
    Pane pane(dir_, 80, 24, "");
    ASSERT_TRUE(pane.WaitFor("File name:"));
    pane.Type("sheet.bmp");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("   0x1"));
    struct Step {
        const char* keys;  // what is pressed in the field
        std::string message;
        std::string field;  // the field when it comes back
    };
    const Step steps[] = {
        {"BSpace Enter", kEmpty, "   0x\n"},
        {"C-d", kEmpty, "   0x\n"},  // end of input counts as an empty entry
        {"g Enter", kNotHex, "   0xg\n"},
    };
    for (const Step& step : steps) {
        pane.Keys(step.keys);
        ASSERT_TRUE(pane.WaitFor(step.message)) << step.keys << "\n" << Joined(pane.Screen());
        const std::string box = Joined(pane.Screen());
        EXPECT_NE(box.find("== Error =="), std::string::npos) << box;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_NE(Joined(pane.Screen()).find(step.message), std::string::npos) << "the message waits for a key";
        pane.Keys("Space");
        ASSERT_TRUE(pane.WaitGone(step.message)) << step.keys << "\n" << Joined(pane.Screen());
        ASSERT_TRUE(pane.WaitFor(step.field)) << step.keys << "\n" << Joined(pane.Screen());
        const std::string back = Joined(pane.Screen());
        EXPECT_EQ(back.find("   0x"), back.rfind("   0x")) << "one field:\n" << back;
        EXPECT_EQ(back.find(kLabel), back.rfind(kLabel)) << back;
    }
    pane.Keys("BSpace");
    pane.Type("1A");
    pane.Keys("Enter");
    ExpectTranscript(pane, Expected("sheet.bmp\n1A\n"));
}

std::string ReadAll(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
        std::fclose(file);
    }
    return text;
}

// The transcript goes to a file: the prompts, the final one too, are shown
// on the terminal and leave it as it was.
TEST_F(TerminalRun, PromptsShowWhenTheTranscriptGoesToAFile) {
    Pane pane(dir_, 80, 24, "", "> out.txt");
    ASSERT_TRUE(pane.WaitFor("File name:")) << Joined(pane.Screen());
    pane.Type("sheet.bmp");
    pane.Keys("Enter");
    AcceptDistance(pane);
    ASSERT_TRUE(pane.WaitFor(kFinalPromptText)) << Joined(pane.Screen());
    EXPECT_EQ(pane.Exit(), 0);
    EXPECT_EQ(Joined(pane.Screen()), "");
    EXPECT_EQ(ReadAll(dir_ + "/out.txt"), Expected("sheet.bmp\n1\n").out);
}

// Standard error goes to a log: the prompts are drawn on the terminal all the
// same, with completion and message boxes, and nothing of them is logged.
TEST_F(TerminalRun, PromptsAreDrawnOnTheTerminalWhenStandardErrorIsALog) {
    Pane pane(dir_, 80, 24, "", "2> log.txt");
    ASSERT_TRUE(pane.WaitFor("File name:")) << Joined(pane.Screen());
    pane.Type("sh");
    pane.Keys("Tab");
    ASSERT_TRUE(pane.WaitFor("File name: sheet.bmp")) << Joined(pane.Screen());
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("   0x1")) << Joined(pane.Screen());
    pane.Keys("End g Enter");
    ASSERT_TRUE(pane.WaitFor(kNotHex)) << Joined(pane.Screen());
    pane.Keys("Space");
    ASSERT_TRUE(pane.WaitGone(kNotHex)) << Joined(pane.Screen());
    pane.Keys("BSpace Enter");
    ExpectTranscript(pane, Expected("sheet.bmp\n1\n"));
    EXPECT_EQ(ReadAll(dir_ + "/log.txt"), "");
}

TEST_F(TerminalRun, EmptyNameOrEndOfInputCancelsTheRequest) {
    const ProgramResult cancelled = Expected("");
    ASSERT_NE(cancelled.out.find("\"<NULL>\""), std::string::npos);
    for (const char* keys : {"Enter", "C-d"}) {
        SCOPED_TRACE(keys);
        Pane pane(dir_, 80, 24, "");
        ASSERT_TRUE(pane.WaitFor("File name:"));
        pane.Keys(keys);
        ExpectTranscript(pane, cancelled);
    }
}

TEST_F(TerminalRun, RunStartingAtTheBottomOfAFullScreen) {
    Pane pane(dir_, 80, 24, "seq 1 60");
    ASSERT_TRUE(pane.WaitFor("File name:"));
    pane.Type("nosuch");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("File not found"));
    ASSERT_TRUE(pane.WaitFor("File name: nosuch"));
    pane.Keys("C-u");
    pane.Type("sheet.bmp");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("   0x1"));
    pane.Keys("BSpace Enter");
    ASSERT_TRUE(pane.WaitFor(kEmpty));
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitGone(kEmpty));
    ASSERT_TRUE(pane.WaitFor("   0x\n"));
    pane.Type("3");
    pane.Keys("Enter");
    Lines numbers;
    for (int i = 1; i <= 60; ++i) numbers.push_back(std::to_string(i));
    ExpectTranscript(pane, Expected("sheet.bmp\n3\n"), numbers);
}

TEST_F(TerminalRun, NarrowTerminalWrapsThePromptsAndStillErasesThem) {
    // 36 columns: the labels, the messages and a long name take two or three
    // rows each, and the run starts at the bottom of the screen.
    Pane pane(dir_, 36, 20, "seq 1 30");
    ASSERT_TRUE(pane.WaitFor("File name:"));
    const std::string longName = "a-name-that-does-not-exist-and-wraps.bmp";
    pane.Type(longName);
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("File not found"));
    ASSERT_TRUE(pane.WaitFor("File name: " + longName));
    pane.Keys("C-u");
    pane.Type("sheet.bmp");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("   0x1"));
    const std::string zeros(46, '0');
    pane.Keys("End");
    pane.Type(zeros + "g");  // a field that wraps
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitForText(kNotHex));
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitGoneText(kNotHex));
    ASSERT_TRUE(pane.WaitFor(zeros + "g\n"));
    pane.Keys("BSpace");
    pane.Keys("Enter");
    Lines numbers;
    for (int i = 1; i <= 30; ++i) numbers.push_back(std::to_string(i));
    ExpectTranscript(pane, Expected("sheet.bmp\n1" + zeros + "\n"), numbers);
}

// A message box that does not fit below its dialog covers the dialog until
// it closes, since rows that have scrolled away cannot be taken back.
TEST_F(TerminalRun, MessageBoxOnAShortScreenLeavesNothing) {
    struct Size {
        int width;
        int height;
    };
    for (const Size size : {Size{80, 10}, Size{40, 12}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        Pane pane(dir_, size.width, size.height, "");
        ASSERT_TRUE(pane.WaitFor("File name:"));
        pane.Type("sheet.bmp");
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor("   0x1")) << Joined(pane.Screen());
        pane.Keys("g Enter");
        ASSERT_TRUE(pane.WaitForText(kNotHex)) << Joined(pane.Screen());
        pane.Keys("Space");
        ASSERT_TRUE(pane.WaitGoneText(kNotHex)) << Joined(pane.Screen());
        ASSERT_TRUE(pane.WaitFor("   0xg\n")) << Joined(pane.Screen());
        pane.Keys("BSpace Enter");
        ASSERT_TRUE(pane.WaitForText(kEmpty)) << Joined(pane.Screen());
        pane.Keys("Space");
        ASSERT_TRUE(pane.WaitGoneText(kEmpty)) << Joined(pane.Screen());
        ASSERT_TRUE(pane.WaitForText(kLabel)) << Joined(pane.Screen());
        pane.Type("3");
        pane.Keys("Enter");
        ExpectTranscript(pane, Expected("sheet.bmp\n3\n"));
    }
}

// More names than the screen can show: as many as fit, in the prompt, and
// how many more there are.
TEST_F(TerminalRun, NamesOfferedBeyondTheScreenAreCounted) {
    const int kFiles = 150;
    for (int i = 1; i <= kFiles; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/walk-cycle-of-the-hero-%03d.bmp", i);
        std::fclose(std::fopen((dir_ + name).c_str(), "w"));
    }
    Pane pane(dir_, 100, 40, "");
    ASSERT_TRUE(pane.WaitFor("File name:"));
    pane.Keys("Tab Tab");
    ASSERT_TRUE(pane.WaitFor(" more\n")) << Joined(pane.Screen());
    const Lines offered = pane.Screen();
    EXPECT_NE(pane.Attributes().find(kTitle), std::string::npos) << "the whole prompt is on the screen";
    EXPECT_EQ(offered.back(), "   File name:") << Joined(offered);
    size_t shown = 0;
    int more = 0;
    for (const std::string& line : offered) {
        if (line.find("Files of type") == std::string::npos) shown += Count(line, ".bmp");
        std::sscanf(line.c_str(), "   ... and %d more", &more);
    }
    EXPECT_GT(more, 0);
    EXPECT_EQ(shown + static_cast<size_t>(more), kFiles + 1u) << "the sample sheet is offered too";
    pane.Type("sheet.bmp");
    pane.Keys("Enter");
    AcceptDistance(pane);
    ExpectTranscript(pane, Expected("sheet.bmp\n1\n"));
}

// The terminal wraps what it shows again at the new width; the prompt is
// measured again and drawn at that width.
TEST_F(TerminalRun, ResizeWhileAPromptIsOpenLeavesNothing) {
    const std::string zeros(40, '0');
    struct Case {
        const char* what;
        int from;
        int to;
        bool dialog;         // resized in the distance dialog, not the file request
        std::string typed;   // added to the distance field, which wraps when it is long
        std::string pasted;  // pasted as the name, too long for the screen: it scrolls sideways
        std::string distance;
    };
    const Case cases[] = {
        {"file request from 100 to 40 columns", 100, 40, false, "", "", "1"},
        {"distance dialog from 100 to 50 columns", 100, 50, true, "", "", "1"},
        {"wrapped field from 30 to 60 columns", 30, 60, true, zeros, "", "1" + zeros},
        {"name scrolled sideways from 80 to 40 columns", 80, 40, false, "", std::string(5000, 'x'), "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ + "/Frames");  // a run with fewer frames would say what is left
        Pane pane(dir_, c.from, 24, "seq 1 30");
        ASSERT_TRUE(pane.WaitFor("File name:"));
        if (c.pasted.empty()) {
            pane.Type("sheet.bmp");
        } else {
            pane.Paste(c.pasted);
            ASSERT_TRUE(pane.WaitFor("<xxxxxxxxxx")) << Joined(pane.Screen());
        }
        if (c.dialog) {
            pane.Keys("Enter");
            ASSERT_TRUE(pane.WaitFor("   0x1")) << Joined(pane.Screen());
            pane.Keys("End");
            pane.Type(c.typed);
            ASSERT_TRUE(pane.WaitFor("0x1" + c.typed + "\n")) << Joined(pane.Screen());
        }
        pane.Resize(c.to, 24);
        const std::string field = c.dialog           ? "0x1" + c.typed + "\n"
                                  : c.pasted.empty() ? "File name: sheet.bmp\n"
                                                     : "<xxxxxxxxxx";
        EXPECT_TRUE(pane.WaitUntil([&](const std::string& screen) {
            return Count(Flat(screen), kTitle) + Count(Flat(screen), kLabel) == 1 && Count(screen, field) == 1;
        })) << "drawn once:\n"
            << Joined(pane.Screen());
        if (!c.pasted.empty()) {
            pane.Keys("C-u");
            pane.Type("sheet.bmp");
        }
        pane.Keys("Enter");
        if (!c.dialog) AcceptDistance(pane);
        ExpectTranscript(pane, Expected("sheet.bmp\n" + c.distance + "\n"), Numbers(30));
    }
}

// Ctrl-Z and fg from a shell with job control: the prompt is taken away
// while the shell has the terminal, and is back, still selected where it
// was, without a key being pressed.
TEST_F(TerminalRun, StopAndContinueAtEitherPrompt) {
    const ProgramResult expected = Expected("sheet.bmp\n3\n");
    const Lines transcript = SplitLines(expected.out);
    ASSERT_GT(transcript.size(), 3u);
    ASSERT_EQ(transcript[2], " Bitmap:  \"sheet.bmp\"");
    const Lines stopped = {"[1]+  Stopped                 ./run", "$ fg", "./run"};
    for (const bool inDialog : {false, true}) {
        SCOPED_TRACE(inDialog ? "distance dialog" : "file request");
        Pane pane(dir_, 80, 24, "", "", "", true);
        ASSERT_TRUE(pane.WaitFor("$"));
        pane.Type("./run");
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor("File name:")) << Joined(pane.Screen());
        pane.Type(inDialog ? "sheet.bmp" : "she");
        if (inDialog) {
            pane.Keys("Enter");
            ASSERT_TRUE(pane.WaitFor("   0x1")) << Joined(pane.Screen());
        } else {
            // A stop key makes the terminal drop the input not yet read, so
            // the letters must have reached the field first, as a user sees
            // them there before pressing Ctrl-Z.
            ASSERT_TRUE(pane.WaitFor("File name: she\n")) << Joined(pane.Screen());
        }
        pane.Keys("C-z");
        ASSERT_TRUE(pane.WaitFor("Stopped")) << Joined(pane.Screen());
        const std::string away = Joined(pane.Screen());
        EXPECT_EQ(away.find("== "), std::string::npos) << "the prompt is taken away:\n" << away;
        pane.Type("fg");
        pane.Keys("Enter");
        if (inDialog) {
            ASSERT_TRUE(pane.WaitUntil([&](const std::string&) {
                return pane.Attributes().find("   0x\x1b[7m1") != std::string::npos;
            })) << pane.Attributes();
            pane.Type("3");
        } else {
            ASSERT_TRUE(pane.WaitFor("File name: she\n")) << Joined(pane.Screen());
            pane.Type("et.bmp");
            pane.Keys("Enter");
            ASSERT_TRUE(pane.WaitFor("   0x1")) << Joined(pane.Screen());
            pane.Keys("3");
        }
        pane.Keys("Enter");
        // The shell's lines stand where the program stopped; the transcript
        // goes on below them.
        Lines want = {"$ ./run", transcript[0], transcript[1]};
        if (inDialog) {
            want.push_back(transcript[2]);
            want.push_back("");  // the shell begins a row of its own
        } else {
            want.push_back(" Bitmap:");
        }
        want.insert(want.end(), stopped.begin(), stopped.end());
        if (!inDialog) want.push_back("\"sheet.bmp\"");
        want.insert(want.end(), transcript.begin() + 3, transcript.end());
        ASSERT_TRUE(pane.WaitFor(kFinal)) << Joined(pane.Screen());
        EXPECT_EQ(Joined(pane.Screen()), Joined(want));
        pane.Keys("Enter");
        want.push_back("$");
        EXPECT_TRUE(pane.WaitUntil([&](const std::string& screen) { return screen == Joined(want); }))
            << Joined(pane.Screen());
    }
}

// A name longer than the system allows, pasted: refused as too long each
// time, drawn once, and gone when the request is cancelled.
TEST_F(TerminalRun, PastedNameTooLongForTheSystemLeavesNothing) {
    Pane pane(dir_, 80, 24, "");
    ASSERT_TRUE(pane.WaitFor("File name:"));
    pane.Paste(std::string(5000, 'x'));
    for (int press = 0; press < 2; ++press) {
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor("The name is too long.")) << Joined(pane.Screen());
    }
    EXPECT_TRUE(pane.WaitUntil([](const std::string& screen) {
        return Count(screen, "The name is too long.") == 1 && Count(screen, kTitle) == 1 &&
               screen.find("File not found") == std::string::npos && Count(screen, "\n") <= 24;
    })) << "drawn once, and nothing has scrolled away:\n"
        << Joined(pane.Screen());
    pane.Keys("C-u Enter");
    ExpectTranscript(pane, Expected(""));
}

// Ctrl-C at any prompt: the prompt's rows are taken away, the terminal has
// its settings back, and the program ends as Ctrl-C ends it (status 130).
// The program runs from a script of a shell with job control; the script
// keeps the terminal's settings from before and after, and the status.
TEST_F(TerminalRun, CtrlCAtAnyPromptErasesItAndGivesTheTerminalBack) {
    const Lines transcript = SplitLines(Expected("sheet.bmp\n1\n").out);
    ASSERT_GT(transcript.size(), 3u);
    struct Case {
        const char* prompt;
        std::string redirect;
        std::vector<std::string> keys;  // send-keys names, or text after "type:"
        std::string shown;              // on the screen when the prompt is up
        Lines left;                     // what the screen holds below "$ ./run" at the end
    };
    const Lines beforeDialog = {transcript[0], transcript[1], transcript[2], "$"};
    Lines whole = transcript;
    whole.push_back("$");
    const Case cases[] = {
        {"sheet request", "", {"type:sh"}, "File name: sh", {transcript[0], transcript[1], " Bitmap:  $"}},
        {"distance dialog", "", {"type:sheet.bmp", "Enter"}, "   0x1", beforeDialog},
        {"message box", "", {"type:sheet.bmp", "Enter", "g", "Enter"}, "[OK] press any key", beforeDialog},
        {"final prompt", "", {"type:sheet.bmp", "Enter", "Enter"}, kFinalPromptText, whole},
        {"final prompt, the transcript in a file",
         "> out.txt",
         {"type:sheet.bmp", "Enter", "Enter"},
         kFinalPromptText,
         {"$"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        std::filesystem::remove_all(dir_ + "/Frames");
        for (const char* file : {"before", "after", "status"}) std::filesystem::remove(dir_ + "/" + file);
        Pane pane(dir_, 80, 24, "", "", "", true);
        if (FILE* run = std::fopen((dir_ + "/run").c_str(), "w")) {
            std::fputs(("#!/bin/bash\ntrap 'echo $? > status; stty -g > after; exit 130' INT\nstty -g > before\n"
                        "INPUTRC=/dev/null " +
                        Quote(ZAZOVEVUR_PATH) + " " + c.redirect + "\necho $? > status\n")
                           .c_str(),
                       run);
            std::fclose(run);
        }
        ASSERT_TRUE(pane.WaitFor("$"));
        pane.Type("./run");
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor("File name:")) << Joined(pane.Screen());
        for (const std::string& key : c.keys) {
            if (key.rfind("type:", 0) == 0) {
                pane.Type(key.substr(5));
            } else {
                pane.Keys(key);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(pane.WaitFor(c.shown)) << Joined(pane.Screen());
        pane.Keys("C-c");
        Lines want = {"$ ./run"};
        want.insert(want.end(), c.left.begin(), c.left.end());
        EXPECT_TRUE(pane.WaitUntil([&](const std::string& screen) { return screen == Joined(want); }))
            << Joined(pane.Screen());
        EXPECT_EQ(ReadAll(dir_ + "/status"), "130\n");
        EXPECT_EQ(ReadAll(dir_ + "/after"), ReadAll(dir_ + "/before"));
        EXPECT_NE(ReadAll(dir_ + "/before"), "");
    }
}

// Ctrl-C during a command-line cut, while the progress line stands on the
// terminal: the line is taken away before the program ends as Ctrl-C ends
// it (status 130), so that the shell's prompt follows the command's row on a
// clean screen; the frames folder holds only whole frames, each the same as
// an undisturbed run writes, and no temporary file.
TEST_F(TerminalRun, CtrlCDuringACutTakesTheProgressLineAway) {
    Sheet sheet(600, 600, {255, 255, 255});  // 40000 one-pixel sprites
    for (int32_t y = 1; y < 600; y += 3) {
        for (int32_t x = 1; x < 600; x += 3) sheet.at(x, y) = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0};
    }
    WriteFileBytes(dir_ + "/dots.bmp", EncodeBmp(sheet));
    const ProgramResult undisturbed = RunZazoveVur({"-q", "-o", "whole", "dots.bmp"}, "", {dir_, ""});
    ASSERT_EQ(undisturbed.status, 0) << undisturbed.err;
    Pane pane(dir_, 80, 24, "", "", "", true);
    if (FILE* run = std::fopen((dir_ + "/run").c_str(), "w")) {
        std::fputs(("#!/bin/bash\ntrap 'echo $? > status; exit 130' INT\n" + Quote(ZAZOVEVUR_PATH) +
                    " -q -o out dots.bmp\necho $? > status\n")
                       .c_str(),
                   run);
        std::fclose(run);
    }
    ASSERT_TRUE(pane.WaitFor("$"));
    pane.Type("./run");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor(" of 40000 frames")) << Joined(pane.Screen());
    pane.Keys("C-c");
    const std::string clean = Joined({"$ ./run", "$"});
    EXPECT_TRUE(pane.WaitUntil([&](const std::string& screen) { return screen == clean; })) << Joined(pane.Screen());
    EXPECT_EQ(ReadAll(dir_ + "/status"), "130\n");
    size_t frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/out")) {
        const std::string name = entry.path().filename().string();
        ASSERT_NE(name[0], '.') << "a temporary file stays: " << name;
        EXPECT_EQ(ReadFileBytes(entry.path().string()), ReadFileBytes(dir_ + "/whole/" + name)) << name;
        ++frames;
    }
    EXPECT_LT(frames, 40000u) << "the cut ended before its last frame";
}

// In a narrow terminal the dialog's label and its messages break between
// words, each row indented as the line is.
TEST_F(TerminalRun, DialogTextsWrapBetweenWordsInANarrowTerminal) {
    Pane pane(dir_, 60, 24, "");
    ASSERT_TRUE(pane.WaitFor("File name:"));
    pane.Type("sheet.bmp");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("   0x1")) << Joined(pane.Screen());
    auto follows = [](const Lines& rows, const std::string& first, const std::string& second) {
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            if (rows[i] == first && rows[i + 1] == second) return true;
        }
        return false;
    };
    EXPECT_TRUE(follows(pane.Rows(), "   Please type in a ''Sprite Seperation Distance'' of your", "   sprites"))
        << Joined(pane.Rows());
    pane.Keys("g Enter");
    ASSERT_TRUE(pane.WaitForText(kNotHex)) << Joined(pane.Screen());
    EXPECT_TRUE(
        follows(pane.Rows(), "   The value you typed is not a hexadecimal value (use only", "   digits from 0 to F)"))
        << Joined(pane.Rows());
    pane.Keys("Space");
    ASSERT_TRUE(pane.WaitGoneText(kNotHex)) << Joined(pane.Screen());
    pane.Keys("BSpace 3 Enter");
    ExpectTranscript(pane, Expected("sheet.bmp\n3\n"));
}

// The names Tab Tab offers are for the name as it stood: once the field
// changes (Ctrl-U, a key typed) they go.
TEST_F(TerminalRun, NamesOfferedGoWhenTheFieldChanges) {
    for (const char* name : {"a1.bmp", "a2.bmp"}) std::fclose(std::fopen((dir_ + "/" + name).c_str(), "w"));
    Pane pane(dir_, 80, 24, "");
    ASSERT_TRUE(pane.WaitFor("File name:"));
    struct Step {
        const char* keys;  // send-keys names
        std::string field;
    };
    const Step steps[] = {{"C-u", "   File name:\n"}, {"1", "   File name: a1\n"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        pane.Keys("C-u");
        pane.Type("a");
        pane.Keys("Tab Tab");
        ASSERT_TRUE(pane.WaitFor("a2.bmp")) << Joined(pane.Screen());
        pane.Keys(step.keys);
        ASSERT_TRUE(pane.WaitUntil([&](const std::string& screen) {
            return screen.find("a2.bmp") == std::string::npos && screen.find(step.field) != std::string::npos;
        })) << Joined(pane.Screen());
        EXPECT_EQ(Count(Joined(pane.Screen()), kTitle), 1u) << Joined(pane.Screen());
    }
    pane.Keys("C-u");
    pane.Type("sheet.bmp");
    pane.Keys("Enter");
    AcceptDistance(pane);
    ExpectTranscript(pane, Expected("sheet.bmp\n1\n"));
}

// The transcript in a file: while the frames are written the terminal shows
// the progress line where the prompts were, and at the end nothing of it.
TEST_F(TerminalRun, ProgressLineOfTheFramesGoesWhenTheyAreWritten) {
    Sheet sheet(400, 400, {255, 255, 255});  // 10000 sprites of a pixel
    for (int32_t y = 1; y < 400; y += 4) {
        for (int32_t x = 1; x < 400; x += 4) sheet.at(x, y) = {0, 0, 0};
    }
    WriteFileBytes(dir_ + "/dots.bmp", EncodeBmp(sheet));
    const ProgramResult expected = Expected("dots.bmp\n1\n", dir_);
    std::filesystem::remove_all(dir_ + "/Frames");  // written anew: quicker than replaced
    Pane pane(dir_, 80, 24, "", "> out.txt");
    ASSERT_TRUE(pane.WaitFor("File name:")) << Joined(pane.Screen());
    pane.Type("dots.bmp");
    pane.Keys("Enter");
    AcceptDistance(pane);
    // The line alone, the prompts gone.
    EXPECT_TRUE(pane.WaitUntil([](const std::string& screen) {
        return screen.rfind("writing frames [", 0) == 0 && screen.find(" of 10000 frames ") != std::string::npos &&
               Count(screen, "\n") == 1;
    })) << Joined(pane.Screen());
    ASSERT_TRUE(pane.WaitFor(kFinalPromptText)) << Joined(pane.Screen());
    EXPECT_EQ(pane.Exit(), 0);
    EXPECT_EQ(Joined(pane.Screen()), "");
    EXPECT_EQ(ReadAll(dir_ + "/out.txt"), expected.out);
}

}  // namespace
