// The progress line of a command-line cut, read off a pseudo-terminal: drawn
// on standard error when that is a terminal and the transcript does not
// show the work, at most ten times a second, and taken away at the end;
// never in a file or a pipe. (The run with prompts: terminal_e2e_test.cpp.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/run_program.h"

namespace {

constexpr int kFrames = 10000;

// A sheet of kFrames one-pixel sprites, 4 pixels apart: long enough to
// write that the line is drawn many times.
void WriteDotSheet(const std::string& path) {
    Sheet sheet(400, 400, {255, 255, 255});
    for (int32_t y = 1; y < 400; y += 4) {
        for (int32_t x = 1; x < 400; x += 4) sheet.at(x, y) = {0, 0, 0};
    }
    WriteFileBytes(path, EncodeBmp(sheet));
}

// One drawing of the line: "\r", the text, "\x1b[K" (erase to the end of
// the row); an empty text takes the line away.
struct Drawn {
    double seconds;
    std::string text;
};

std::vector<Drawn> Drawings(const TerminalResult& run) {
    std::vector<Drawn> drawn;
    std::string seen;
    std::vector<double> at;  // the time of each byte's piece
    for (const TerminalResult::Piece& piece : run.pieces) {
        seen += piece.bytes;
        at.resize(seen.size(), piece.seconds);
    }
    for (size_t start = seen.find('\r'); start != std::string::npos; start = seen.find('\r', start + 1)) {
        const size_t end = seen.find("\x1b[K", start);
        if (end == std::string::npos) break;
        const std::string text = seen.substr(start + 1, end - start - 1);
        if (text.find_first_of("\r\n") != std::string::npos) continue;  // a transcript line's end
        drawn.push_back({at[end], text});
    }
    return drawn;
}

class ProgressLine : public ::testing::Test {
protected:
    void SetUp() override { WriteDotSheet(dir_.path + "/dots.bmp"); }
    TerminalOptions At(int columns = 80) const {
        TerminalOptions options;
        options.workDir = dir_.path;
        options.columns = columns;
        return options;
    }
    const WorkDir dir_;
};

// -q, or the transcript in a file: the frames stage has the line, "N of M
// frames" going up, drawn no more often than ten times a second and within
// the row, and the terminal ends with it taken away. The file gets nothing of
// it.
TEST_F(ProgressLine, ShowsTheFramesWhenTheTranscriptDoesNot) {
    // Each run writes into a folder of its own: replacing frames can take
    // far longer than writing them.
    const ProgramResult plain = RunZazoveVur({"-o", "out", "dots.bmp"}, "", {dir_.path, ""});
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::filesystem::remove_all(dir_.path + "/out");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string stdoutFile;
        int columns;
    };
    const Case cases[] = {
        {"-q", {"-q", "-o", "quiet", "dots.bmp"}, "", 80},
        {"the transcript in a file", {"-o", "out", "dots.bmp"}, "out.txt", 80},
        {"a narrow terminal", {"-q", "-o", "narrow", "dots.bmp"}, "", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalOptions options = At(c.columns);
        options.stdoutFile = c.stdoutFile;
        const TerminalResult run = RunOnTerminal(c.args, options);
        ASSERT_EQ(run.status, 0) << run.bytes;
        const std::vector<Drawn> drawn = Drawings(run);
        long long last = -1;
        int frames = 0;
        for (const Drawn& d : drawn) {
            EXPECT_LT(d.text.size(), static_cast<size_t>(c.columns)) << d.text;
            long long done = 0, total = 0;
            const size_t of = d.text.find(" of ");
            if (d.text.find("writing frames") == std::string::npos || of == std::string::npos) continue;
            if (std::sscanf(d.text.c_str() + d.text.rfind(' ', of - 1), "%lld of %lld", &done, &total) != 2) continue;
            ++frames;
            EXPECT_EQ(total, kFrames) << d.text;
            EXPECT_GE(done, last) << d.text;
            last = done;
        }
        if (c.columns >= 80) {
            EXPECT_GE(frames, 2) << run.bytes;
        }
        EXPECT_FALSE(drawn.empty()) << run.bytes;
        int lines = 0;
        for (const Drawn& d : drawn) lines += d.text.empty() ? 0 : 1;
        EXPECT_LE(lines, static_cast<int>(run.seconds * 10) + 1) << lines << " drawings in " << run.seconds << " s";
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back().text, "") << "taken away at the end";
        const std::string end = "\r\x1b[K";
        EXPECT_EQ(run.bytes.substr(run.bytes.size() - std::min(run.bytes.size(), end.size())), end);
        if (!c.stdoutFile.empty()) {
            EXPECT_EQ(ReadFileBytes(dir_.path + "/out.txt"), plain.out);
        }
        std::filesystem::remove_all(dir_.path + "/" + c.args[c.args.size() - 2]);
    }
}

// Standard error in a file: no line anywhere, the file holds no byte of
// it. Both on the terminal without -q: the transcript shows the frames, and
// the line does not.
TEST_F(ProgressLine, NeverInAFileNorOverTheFramesTranscript) {
    TerminalOptions toFile = At();
    toFile.stderrFile = "err.txt";
    const TerminalResult quiet = RunOnTerminal({"-q", "-o", "quiet", "dots.bmp"}, toFile);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.bytes, "");
    EXPECT_EQ(ReadFileBytes(dir_.path + "/err.txt"), "");

    const TerminalResult shown = RunOnTerminal({"-o", "shown", "dots.bmp"}, At());
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.bytes.find("    Writing frame 09999...   Complete\r\n"), std::string::npos);
    for (const Drawn& d : Drawings(shown)) EXPECT_EQ(d.text.find("writing frames"), std::string::npos) << d.text;
}

// "-" stands for standard input, which a terminal cannot be.
TEST(StandardInput, ThatIsATerminalIsNoSheet) {
    const WorkDir dir;
    TerminalOptions options;
    options.workDir = dir.path;
    const TerminalResult run = RunOnTerminal({"-"}, options);
    EXPECT_EQ(run.status, 1);
    const std::string refusal = "the sprite sheet cannot be read from a terminal: pipe it in or name its file";
    EXPECT_NE(run.bytes.find(" Error: " + refusal + "\r\n"), std::string::npos) << run.bytes;
    EXPECT_NE(run.bytes.find("ZazoveVur: -: " + refusal + "\r\n"), std::string::npos) << run.bytes;
}

}  // namespace
