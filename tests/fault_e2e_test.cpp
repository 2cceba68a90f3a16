// The whole program when the disk or the memory lets it down: a frame that
// cannot be written is reported as failed and leaves no partial file, what
// was already there survives, and a sheet too large for memory ends the run
// with the memory message, the final prompt and exit status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/bmp_builder.h"
#include "support/run_program.h"
#include "support/transcript.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUVAVO_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZUVAVO_UNDER_ASAN 1
#endif

namespace fs = std::filesystem;

namespace {

struct Box {
    int32_t x0, y0, x1, y1;
};

// Three sprites in one band, in reading order: a small one, a wide one of
// 29694 bytes as a frame, and a small one near the right edge.
const std::vector<Box> kBoxes = {{1, 1, 8, 8}, {20, 1, 279, 38}, {290, 5, 297, 10}};

Sheet ThreeSprites() {
    Sheet sheet(300, 40, {255, 255, 255});
    uint8_t shade = 0;
    for (const Box& b : kBoxes)
        for (int32_t y = b.y0; y <= b.y1; ++y)
            for (int32_t x = b.x0; x <= b.x1; ++x) sheet.at(x, y) = {shade++, uint8_t(x), uint8_t(y)};
    return sheet;
}

std::string ExpectedFrame(const Sheet& sheet, const Box& b) { return FrameBmp(sheet, b.x0, b.y0, b.x1, b.y1); }

// How the transcript ends when frame k is written where written[k] holds.
std::string Ending(const std::vector<bool>& written, const std::string& tail = kFinal) {
    return FrameLines(written) + " -> Complete\n" + tail;
}

// The frame writer meets each fault the same way however many threads
// write: the run with prompts (on the cores it may use) and the command line
// on one thread and on eight.
struct RunForm {
    const char* name;
    std::vector<std::string> args;
    const char* script;
    std::string tail;  // after " -> Complete"
};
const RunForm kRunForms[] = {
    {"prompted", {}, "sheet.bmp\n1\n", kFinal},
    {"--jobs 1", {"--jobs", "1", "sheet.bmp"}, "", ""},
    {"--jobs 8", {"--jobs", "8", "sheet.bmp"}, "", ""},
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// What stands in the way of the frames, which frames still get written, and
// how to see that what stood there is untouched.
struct Obstacle {
    const char* name;
    void (*place)(const std::string& dir);
    bool (*untouched)(const std::string& dir);
    std::vector<bool> written;
    std::string messages;  // how standard error ends: why, how many, and what an earlier run left
};

TEST(OutputFaults, FramesThatCannotBeWrittenFailAndTheRunEndsWithStatusOne) {
    const Obstacle obstacles[] = {
        {"./Frames is a file",
         [](const std::string& dir) { WriteFileBytes(dir + "/Frames", "not a folder"); },
         [](const std::string& dir) { return ReadFileBytes(dir + "/Frames") == "not a folder"; },
         {false, false, false},
         "ZazoveVur: ./Frames/00002.bmp: could not write the frame (the folder could not be made: something that is "
         "not a folder stands in its place)\nZazoveVur: 3 of 3 frames could not be written\n"},
        {"a folder at frame 1's path",
         [](const std::string& dir) {
             fs::create_directories(dir + "/Frames/00001.bmp/inside");
             WriteFileBytes(dir + "/Frames/00007.bmp", "an earlier run's frame");
         },
         [](const std::string& dir) {
             return fs::is_directory(dir + "/Frames/00001.bmp/inside") &&
                    ReadFileBytes(dir + "/Frames/00007.bmp") == "an earlier run's frame";
         },
         {true, false, true},
         "ZazoveVur: ./Frames/00001.bmp: could not write the frame (a folder stands in its place)\n"
         "ZazoveVur: 1 of 3 frames could not be written\n"
         "ZazoveVur: Frames also holds 1 frame from an earlier run (00007.bmp)\n"},
    };
    const Sheet sheet = ThreeSprites();
    for (const RunForm& form : kRunForms) {
        for (const Obstacle& o : obstacles) {
            const WorkDir work;
            WriteFileBytes(work.path + "/sheet.bmp", EncodeBmp(sheet));
            o.place(work.path);
            const ProgramResult r = RunZazoveVur(form.args, form.script, {work.path, ""});
            EXPECT_TRUE(EndsWith(r.out, Ending(o.written, form.tail))) << form.name << ": " << o.name << "\n" << r.out;
            EXPECT_TRUE(EndsWith(r.err, o.messages)) << form.name << ": " << o.name << "\n" << r.err;
            EXPECT_EQ(r.status, 1) << form.name << ": " << o.name;
            EXPECT_TRUE(o.untouched(work.path)) << form.name << ": " << o.name;
            for (size_t k = 0; k < o.written.size(); ++k) {
                if (!o.written[k]) continue;
                EXPECT_EQ(ReadFileBytes(work.path + "/Frames/" + FrameName(k)), ExpectedFrame(sheet, kBoxes[k]))
                    << form.name << ": " << o.name << " frame " << k;
            }
        }
    }
}

namespace {

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// Links, earlier frames and stale temporary files in ./Frames. A frame only
// ever replaces the name it is written to: never a link's target, never the
// other name of a hard link, and when it fails the earlier file stays as it
// was. Each case checks the file outside Frames, every frame's bytes and the
// whole listing of Frames, so that no temporary file is left behind.
struct Replacement {
    const char* name;
    const char* preamble;  // shell lines before the run
    void (*place)(const std::string& dir);
    std::vector<bool> written;
    std::string outside;            // a file beside the sheet, relative to the work folder
    std::string outsideBytes;       // its bytes after the run ("" when it must not exist)
    std::string earlierFrame1;      // frame 1's bytes after the run when it was not written
    std::set<std::string> listing;  // what Frames holds after the run
};

TEST(OutputFaults, FramesReplaceOnlyTheirOwnNames) {
    const Sheet sheet = ThreeSprites();
    const std::set<std::string> kThree = {"00000.bmp", "00001.bmp", "00002.bmp"};
    // The ulimit stands for a disk that fills up: frame 1 (29694 bytes) runs
    // into it part way, frames 0 and 2 are far below it. 20 blocks: 10240
    // bytes in the shell's 512-byte blocks, 20480 in 1024s. SIGXFSZ is left
    // at its default: the program itself must not be killed by the limit.
    const char* kDiskFull = "ulimit -f 20";
    const Replacement cases[] = {
        {"a symlink to a file outside",
         "",
         [](const std::string& dir) {
             WriteFileBytes(dir + "/victim.txt", "the victim");
             fs::create_directory(dir + "/Frames");
             fs::create_symlink("../victim.txt", dir + "/Frames/00001.bmp");
         },
         {true, true, true},
         "victim.txt",
         "the victim",
         "",
         kThree},
        {"a dangling symlink",
         "",
         [](const std::string& dir) {
             fs::create_directory(dir + "/Frames");
             fs::create_symlink("../created.txt", dir + "/Frames/00001.bmp");
         },
         {true, true, true},
         "created.txt",
         "",
         "",
         kThree},
        {"a hard link",
         "",
         [](const std::string& dir) {
             WriteFileBytes(dir + "/other.txt", "the other name");
             fs::create_directory(dir + "/Frames");
             fs::create_hard_link(dir + "/other.txt", dir + "/Frames/00001.bmp");
         },
         {true, true, true},
         "other.txt",
         "the other name",
         "",
         kThree},
        {"a failed frame keeps the earlier run's frame",
         kDiskFull,
         [](const std::string& dir) {
             fs::create_directory(dir + "/Frames");
             WriteFileBytes(dir + "/Frames/00001.bmp", "frame 1 of an earlier run");
             WriteFileBytes(dir + "/notes.txt", "kept");
         },
         {true, false, true},
         "notes.txt",
         "kept",
         "frame 1 of an earlier run",
         kThree},
        {"a failed frame leaves a symlink's target alone",
         kDiskFull,
         [](const std::string& dir) {
             WriteFileBytes(dir + "/victim.txt", "the victim");
             fs::create_directory(dir + "/Frames");
             fs::create_symlink("../victim.txt", dir + "/Frames/00001.bmp");
         },
         {true, false, true},
         "victim.txt",
         "the victim",
         "the victim",
         kThree},
        {"a FIFO with no reader is replaced, and the run never waits for a reader",
         "",
         [](const std::string& dir) {
             fs::create_directory(dir + "/Frames");
             ASSERT_EQ(mkfifo((dir + "/Frames/00001.bmp").c_str(), 0600), 0);
         },
         {true, true, true},
         "",
         "",
         "",
         kThree},
        {"stale temporary files go, look-alikes stay",
         "",
         [](const std::string& dir) {
             fs::create_directory(dir + "/Frames");
             for (const char* name : {".00001.bmp.tmp-Ab3dE9", ".00007.bmp.tmp-zzzzzz", ".100000.bmp.tmp-000000"})
                 WriteFileBytes(dir + "/Frames/" + name, "left by a killed run");
             for (const char* name : {".00001.bmp.tmp-Ab3dE", ".00001.bmp.tmp-Ab3dE9x", ".0001.bmp.tmp-Ab3dE9",
                                      ".notes.txt.tmp-Ab3dE9", "00001.bmp.tmp-Ab3dE9", ".00001.bmp.tmp-Ab3d-9"})
                 WriteFileBytes(dir + "/Frames/" + name, "someone's file");
             fs::create_directory(dir + "/Frames/.00002.bmp.tmp-ZZZZZZ");
         },
         {true, true, true},
         "",
         "",
         "",
         {"00000.bmp", "00001.bmp", "00002.bmp", ".00001.bmp.tmp-Ab3dE", ".00001.bmp.tmp-Ab3dE9x",
          ".0001.bmp.tmp-Ab3dE9", ".notes.txt.tmp-Ab3dE9", "00001.bmp.tmp-Ab3dE9", ".00001.bmp.tmp-Ab3d-9",
          ".00002.bmp.tmp-ZZZZZZ"}},
        {"./Frames as a symlink to a folder is followed",
         "",
         [](const std::string& dir) {
             fs::create_directory(dir + "/elsewhere");
             fs::create_directory_symlink("elsewhere", dir + "/Frames");
         },
         {true, true, true},
         "elsewhere/00001.bmp",
         ExpectedFrame(sheet, kBoxes[1]),
         "",
         kThree},
    };
    for (const RunForm& form : kRunForms) {
        for (const Replacement& c : cases) {
            const WorkDir work;
            WriteFileBytes(work.path + "/sheet.bmp", EncodeBmp(sheet));
            c.place(work.path);
            const ProgramResult r = RunZazoveVur(form.args, form.script, {work.path, c.preamble});
            const bool allWritten = std::find(c.written.begin(), c.written.end(), false) == c.written.end();
            EXPECT_TRUE(EndsWith(r.out, Ending(c.written, form.tail))) << form.name << ": " << c.name << "\n" << r.out;
            EXPECT_EQ(r.status, allWritten ? 0 : 1) << form.name << ": " << c.name;
            if (!c.outside.empty()) {
                if (c.outsideBytes.empty()) {
                    EXPECT_FALSE(fs::exists(fs::symlink_status(work.path + "/" + c.outside)))
                        << form.name << ": " << c.name;
                } else {
                    EXPECT_EQ(ReadFileBytes(work.path + "/" + c.outside), c.outsideBytes)
                        << form.name << ": " << c.name;
                }
            }
            for (size_t k = 0; k < c.written.size(); ++k) {
                const std::string frame = work.path + "/Frames/0000" + std::to_string(k) + ".bmp";
                if (c.written[k]) {
                    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(frame)))
                        << form.name << ": " << c.name << " frame " << k;
                    EXPECT_EQ(ReadFileBytes(frame), ExpectedFrame(sheet, kBoxes[k]))
                        << form.name << ": " << c.name << " frame " << k;
                } else {
                    EXPECT_EQ(ReadFileBytes(frame), c.earlierFrame1) << form.name << ": " << c.name << " frame " << k;
                }
            }
            EXPECT_EQ(Listing(work.path + "/Frames"), c.listing) << form.name << ": " << c.name;
        }
    }
}

// A frame file gets the mode any new file gets, 0666 less the umask, even
// though it is made under another name and renamed: never a private 0600.
TEST(OutputFaults, FramesTakeTheModeOfANewFile) {
    const Sheet sheet = ThreeSprites();
    for (const auto& [umask, mode] : {std::pair{"umask 027", 0640}, std::pair{"umask 0", 0666}}) {
        const WorkDir work;
        WriteFileBytes(work.path + "/sheet.bmp", EncodeBmp(sheet));
        const ProgramResult r = RunZazoveVur("sheet.bmp\n1\n", {work.path, umask});
        ASSERT_EQ(r.status, 0) << umask << "\n" << r.err;
        for (size_t k = 0; k < kBoxes.size(); ++k) {
            struct stat st {};
            ASSERT_EQ(stat((work.path + "/Frames/" + FrameName(k)).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(mode)) << umask << " frame " << k;
        }
    }
}

// Frames of an earlier run with more sprites stay, and standard error says
// which once the run has written its own: three frames at distance 1, then
// one at a distance that joins the three. Files that only look like frames
// are neither counted nor touched.
TEST(OutputFaults, FramesLeftByAnEarlierRunAreToldAndKept) {
    const WorkDir work;
    const Sheet sheet = ThreeSprites();
    WriteFileBytes(work.path + "/sheet.bmp", EncodeBmp(sheet));
    const ProgramResult first = RunZazoveVur("sheet.bmp\n1\n", {work.path, ""});
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.err.find("earlier run"), std::string::npos) << first.err;
    for (const char* name : {"000003.bmp", "00004.BMP", "00005.bmp.txt", "notes.txt"})
        WriteFileBytes(work.path + "/Frames/" + name, "someone's file");
    fs::create_directory(work.path + "/Frames/00006.bmp");

    const ProgramResult second = RunZazoveVur("sheet.bmp\n10\n", {work.path, ""});
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(EndsWith(second.out, Ending({true}))) << second.out;
    EXPECT_TRUE(EndsWith(second.err,
                         "ZazoveVur: Frames also holds 2 frames from an earlier run (00001.bmp to "
                         "00002.bmp)\n"))
        << second.err;
    EXPECT_EQ(second.err.find("earlier run"), second.err.rfind("earlier run")) << "told once\n" << second.err;
    EXPECT_EQ(Listing(work.path + "/Frames"),
              (std::set<std::string>{"00000.bmp", "00001.bmp", "00002.bmp", "000003.bmp", "00004.BMP", "00005.bmp.txt",
                                     "notes.txt", "00006.bmp"}));
    EXPECT_EQ(ReadFileBytes(work.path + "/Frames/00000.bmp"), ExpectedFrame(sheet, {1, 1, 297, 38}));
    for (size_t k = 1; k < kBoxes.size(); ++k)
        EXPECT_EQ(ReadFileBytes(work.path + "/Frames/" + FrameName(k)), ExpectedFrame(sheet, kBoxes[k])) << k;
}

// An 8000 x 8000 sheet needs 256 MB for Bitmap; the program gets 150 MB of
// address space, enough to start and read the header but not to load it.
TEST(OutputFaults, SheetTooLargeForMemoryEndsTheRunCleanly) {
#if defined(ZUVAVO_UNDER_ASAN)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    const WorkDir work;
    // The header of an 8000 x 8000 sheet, then its rows as a hole in the file.
    Sheet one(1, 1);
    std::string header = EncodeBmp(one).substr(0, 54);
    PutLe32(header, 18, 8000);
    PutLe32(header, 22, 8000);
    const off_t fileSize = 54 + off_t{8000} * 24000;
    PutLe32(header, 2, static_cast<uint32_t>(fileSize));
    const std::string path = work.path + "/big.bmp";
    WriteFileBytes(path, header);
    ASSERT_EQ(truncate(path.c_str(), fileSize), 0);

    const ProgramResult r = RunZazoveVur("big.bmp\n1\n", {work.path, "ulimit -v 150000"});
    EXPECT_EQ(r.out, kBanner + " Bitmap:  \"big.bmp\"\n" + kFinal);
    const std::string message = "Error: Could not reallocate memory\n";
    const size_t shown = r.err.find(message);
    ASSERT_NE(shown, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(message, shown + 1), std::string::npos) << "the message is shown once\n" << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(work.path + "/Frames"));
#endif
}

// When the transcript cannot reach its reader, the frames are still the
// user's work: every one is written, standard error says what became of the
// transcript, and the exit status is 1.
TEST(OutputFaults, ALostTranscriptIsReportedAndEveryFrameIsWritten) {
    struct Case {
        const char* name;
        const char* preamble;
        const char* message;
    };
    const Case cases[] = {
        {"a full disk", "exec >/dev/full",
         "ZazoveVur: the transcript could not be written to standard output: No space left on device\n"},
        // The shell opens the FIFO for reading and writing, points standard
        // output at it and closes its reading end again: a pipe whose reader
        // has gone before the first line, as with | head -1.
        {"a closed pipe", "mkfifo out.fifo && exec 3<>out.fifo >out.fifo 3<&-",
         "ZazoveVur: the transcript was cut off: standard output was closed before the run ended\n"},
    };
    const Sheet sheet = ThreeSprites();
    for (const Case& c : cases) {
        const WorkDir work;
        WriteFileBytes(work.path + "/sheet.bmp", EncodeBmp(sheet));
        const ProgramResult r = RunZazoveVur("sheet.bmp\n1\n", {work.path, c.preamble});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        for (size_t k = 0; k < kBoxes.size(); ++k)
            EXPECT_EQ(ReadFileBytes(work.path + "/Frames/" + FrameName(k)), ExpectedFrame(sheet, kBoxes[k]))
                << c.name << " frame " << k;
    }
}

// A control byte in the sheet's name would drive the terminal that shows the
// transcript: it is shown as '?', while UTF-8 stays as it is. The file is
// opened by its real name.
TEST(OutputFaults, ControlBytesInTheSheetsNameAreShownAsQuestionMarks) {
    const WorkDir work;
    const std::string name = "a\x1b[2J\x07\t\x7f\xc3\xa9.bmp";
    WriteFileBytes(work.path + "/" + name, EncodeBmp(ThreeSprites()));
    const ProgramResult r = RunZazoveVur(name + "\n1\n", {work.path, ""});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n', kBanner.size()) + 1), kBanner + " Bitmap:  \"a?[2J???\xc3\xa9.bmp\"\n");
    EXPECT_TRUE(EndsWith(r.out, Ending({true, true, true}))) << r.out;
}

// With --sync every file is made durable before it takes its name (its
// fdatasync before the link or rename that names it) and each folder
// written into once after the frames are named; without it the run asks
// for neither. On eight threads the frames' calls interleave, but each name
// still follows a sync and the folder's sync follows them all. strace
// watches the calls (of every thread, -f).
TEST(OutputFaults, SyncMakesEachFileDurableBeforeItTakesItsNameAndEachFolderOnce) {
    const Sheet sheet = ThreeSprites();
    for (const char* jobs : {"1", "8"}) {
        for (const bool sync : {false, true}) {
            const std::string label = std::string("--jobs ") + jobs + (sync ? " --sync" : "");
            const WorkDir work;
            WriteFileBytes(work.path + "/sheet.bmp", EncodeBmp(sheet));
            // LeakSanitizer cannot run under ptrace: an ASan build leaves it out here.
            const std::string trace =
                "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
                "exec strace -f -qq -o trace.txt -e trace=fdatasync,fsync,rename,renameat,renameat2,linkat \"" +
                std::string(ZAZOVEVUR_PATH) + "\" \"$@\"\nexit 126";
            std::vector<std::string> args = {"-q", "--jobs", jobs, "--atlas", "out/atlas.json", "sheet.bmp"};
            if (sync) args.insert(args.begin(), "--sync");
            const ProgramResult r = RunZazoveVur(args, "", {work.path, trace});
            ASSERT_EQ(r.status, 0) << label << "\n" << r.err;
            // One letter a call, in order: d fdatasync, f fsync, n the link or
            // rename that gives a file its name (a link to a temporary name
            // is one step of that, left out).
            std::string calls;
            for (const std::string& whole : Lines(ReadFileBytes(work.path + "/trace.txt"))) {
                // Each line starts with its thread's number.
                const size_t call = whole.find_first_not_of(' ', whole.find_first_not_of("0123456789"));
                const std::string line = call == std::string::npos ? "" : whole.substr(call);
                if (line.rfind("fdatasync(", 0) == 0) calls += 'd';
                if (line.rfind("fsync(", 0) == 0) calls += 'f';
                // A call cut by another thread's is told twice ("<unfinished ...>",
                // then "<... resumed>"): counted at its start. The folder is
                // fresh, so that every call gives a name.
                const bool linked = line.rfind("linkat(", 0) == 0 && line.find(".tmp-") == std::string::npos;
                if (linked || line.rfind("rename", 0) == 0) calls += 'n';
            }
            // Three frames, then the atlas.
            const std::string frames = calls.substr(0, calls.find('f'));
            if (sync) {
                EXPECT_EQ(calls.substr(frames.size()), "fdnf") << label << "\n" << calls;
                EXPECT_EQ(std::count(frames.begin(), frames.end(), 'd'), 3) << label << "\n" << calls;
                EXPECT_EQ(std::count(frames.begin(), frames.end(), 'n'), 3) << label << "\n" << calls;
                for (size_t at = 0, synced = 0, named = 0; at < frames.size(); ++at) {
                    (frames[at] == 'd' ? synced : named) += 1;
                    EXPECT_LE(named, synced) << label << ": a frame named before it was synced\n" << calls;
                }
                if (std::string(jobs) == "1") {
                    EXPECT_EQ(frames, "dndndn") << calls;
                }
            } else {
                EXPECT_EQ(calls, "nnnn") << label << "\n" << ReadFileBytes(work.path + "/trace.txt");
            }
            for (size_t k = 0; k < kBoxes.size(); ++k)
                EXPECT_EQ(ReadFileBytes(work.path + "/Frames/" + FrameName(k)), ExpectedFrame(sheet, kBoxes[k]))
                    << label;
        }
    }
}

// A sheet chosen at a prompt inside ./Frames under a frame's name would be
// replaced by that frame: it is refused before it is read, and stays as it
// was. A name of another format's frames is no frame of this run.
TEST(OutputFaults, APromptedSheetThatAFrameWouldReplaceIsRefused) {
    const WorkDir work;
    const std::string sheet = EncodeBmp(ThreeSprites());
    fs::create_directory(work.path + "/Frames");
    WriteFileBytes(work.path + "/Frames/00001.bmp", sheet);
    const ProgramResult r = RunZazoveVur("Frames/00001.bmp\n1\n", {work.path, ""});
    EXPECT_EQ(r.out, kBanner +
                         " Bitmap:  \"Frames/00001.bmp\"\n Error: the sprite sheet stands in the Frames folder under a "
                         "frame's name, and a frame would replace it\n" +
                         kFinal);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFileBytes(work.path + "/Frames/00001.bmp"), sheet);
    EXPECT_EQ(Listing(work.path + "/Frames"), (std::set<std::string>{"00001.bmp"}));

    fs::rename(work.path + "/Frames/00001.bmp", work.path + "/Frames/00001.png");
    const ProgramResult other = RunZazoveVur("Frames/00001.png\n1\n", {work.path, ""});
    EXPECT_EQ(other.status, 0) << other.out;
    EXPECT_EQ(ReadFileBytes(work.path + "/Frames/00001.png"), sheet);
}
