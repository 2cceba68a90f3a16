// The file operations under the core, on whichever system the tests run:
// the safe write and the reads of a sheet.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/bytes_file.h"
#include "system/file_access.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The bytes of a file of size bytes: every one says where it is.
std::string Pattern(size_t size, char first) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + i % 23);
    return bytes;
}

}  // namespace

// Whatever stands at the name, the name ends up holding the new bytes and
// nothing else changes: not the file a hard link shares, not the folder's
// other names. The path is spelt with the system's own separator.
TEST(SafeWrite, ReplacesTheNameItselfWhateverStandsThere) {
    enum class Before { Nothing, File, HardLink };
    for (const Before before : {Before::Nothing, Before::File, Before::HardLink}) {
        const TempFolder folder;
        const std::string other = folder / "other.txt";
        Put(other, "someone else's");
        const std::string path =
            folder.path() + std::string(1, static_cast<char>(fs::path::preferred_separator)) + "frame.bmp";
        if (before == Before::File) Put(path, "the old frame");
        if (before == Before::HardLink) fs::create_hard_link(other, path);

        ReplacingFile file;
        std::string reason;
        ASSERT_TRUE(file.Create(path, reason)) << reason;
        ASSERT_TRUE(file.Write("new ", 4));
        const std::string large = Pattern(300000, 'a');  // past the buffer: written straight through
        ASSERT_TRUE(file.Write(large.data(), large.size()));
        ASSERT_TRUE(file.Write("end", 3));
        ASSERT_TRUE(file.Commit(reason)) << reason;

        const int row = static_cast<int>(before);
        EXPECT_EQ(Contents(path), "new " + large + "end") << row;
        EXPECT_EQ(Contents(other), "someone else's") << row;
        EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"frame.bmp", "other.txt"})) << row;
    }
}

// One object writes file after file, its buffer kept between them, each
// file with its own bytes in the order they came.
TEST(SafeWrite, WritesManyFilesInTurn) {
    const TempFolder folder;
    ReplacingFile file;
    std::string reason;
    for (int i = 0; i < 3; ++i) {
        const std::string path = folder / ("0000" + std::to_string(i) + ".bmp");
        std::string expected;
        ASSERT_TRUE(file.Create(path, reason)) << reason;
        for (const size_t size : {10, 5000, 3, 70000, 4095, 1, 65536, 0, 7}) {
            const std::string piece = Pattern(size, static_cast<char>('A' + i));
            ASSERT_TRUE(file.Write(piece.data(), piece.size()));
            expected += piece;
        }
        ASSERT_TRUE(file.Commit(reason)) << reason;
        EXPECT_EQ(Contents(path), expected) << path;
    }
    EXPECT_EQ(Names(folder.path()).size(), 3u);
}

// Eight threads write into one open folder at once, each through its own
// object, half the names standing already and a third of the writes
// abandoned: each name ends up with its own thread's bytes, or those it
// held when the write was abandoned, and no other file is left.
TEST(SafeWrite, ThreadsWriteIntoOneFolderAtOnce) {
    const TempFolder folder;
    constexpr int kThreads = 8, kEach = 60;
    const auto name = [](int thread, int i) { return std::to_string(thread) + "-" + std::to_string(i) + ".bmp"; };
    const auto abandoned = [](int i) { return i % 3 == 2; };
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; i += 2) Put(folder / name(t, i), "earlier");
    OutputFolder out;
    std::string reason;
    ASSERT_TRUE(out.Open(folder.path(), reason)) << reason;
    std::vector<std::thread> threads;
    std::vector<std::string> failures(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ReplacingFile file;
            for (int i = 0; i < kEach; ++i) {
                std::string why;
                const std::string bytes = Pattern(static_cast<size_t>(100 + 997 * i), static_cast<char>('A' + t));
                if (!file.Create(out, name(t, i), why) || !file.Write(bytes.data(), bytes.size())) {
                    failures[t] = why;
                    return;
                }
                if (abandoned(i)) {
                    file.Abandon();
                } else if (!file.Commit(why)) {
                    failures[t] = why;
                    return;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    out.Close();  // on Windows its private folder goes with it
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            const bool kept = abandoned(i) && i % 2 == 0;
            if (!kept && abandoned(i)) continue;
            expected.insert(name(t, i));
            const std::string bytes = Pattern(static_cast<size_t>(100 + 997 * i), static_cast<char>('A' + t));
            EXPECT_EQ(Contents(folder / name(t, i)), kept ? "earlier" : bytes) << name(t, i);
        }
    }
    EXPECT_EQ(Names(folder.path()), expected);
}

// A write that does not end in Commit, or whose Commit fails, leaves the
// name as it was and no temporary file behind.
TEST(SafeWrite, AFailedOrAbandonedWriteLeavesTheNameAsItWas) {
    const TempFolder folder;
    const std::string frame = folder / "frame.bmp";
    Put(frame, "the old frame");
    const std::string blocked = folder / "blocked.bmp";
    fs::create_directory(blocked);
    Put(blocked + "/inside.txt", "kept");
    std::string reason;
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Create(frame, reason)) << reason;
        ASSERT_TRUE(file.Write("half a fr", 9));
        file.Abandon();
        EXPECT_FALSE(file.Commit(reason));
    }
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Create(frame, reason)) << reason;
        ASSERT_TRUE(file.Write("never committed", 15));
    }  // dropped without Commit
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Create(blocked, reason)) << reason;
        ASSERT_TRUE(file.Write("a frame", 7));
        EXPECT_FALSE(file.Commit(reason));
        EXPECT_EQ(reason, "a folder stands in its place");
    }
    EXPECT_EQ(Contents(frame), "the old frame");
    EXPECT_EQ(Contents(blocked + "/inside.txt"), "kept");
    EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"blocked.bmp", "frame.bmp"}));
}

// A run that starts while another writes into the same folder never removes
// the live run's temporary file; what a killed run left goes once the folder
// is no live run's.
TEST(SafeWrite, CleanUpRemovesOnlyWhatNoLiveRunHolds) {
    const TempFolder folder;
    const std::string frame = folder / "00000.bmp";
    const auto isFrame = [](std::string_view name) { return name == "00000.bmp"; };
    // What a run does before it writes its frames.
    std::string reason;
    const auto cleanUp = [&](OutputFolder& claim) {
        ASSERT_TRUE(claim.Open(folder.path(), reason)) << reason;
        if (claim.TakeAlone()) claim.RemoveStaleTemporaries(isFrame);
        claim.Share();
    };
    const std::string left = TemporaryNameFor(frame);
    Put(left, "left by a killed run");
    {
        OutputFolder live;
        cleanUp(live);
        Put(left, "left by a killed run");  // as if it had stood beside the live run's
        ReplacingFile file;
        ASSERT_TRUE(file.Create(live, "00000.bmp", reason)) << reason;
        ASSERT_TRUE(file.Write("the live run's frame", 20));
        OutputFolder starting;
        cleanUp(starting);
        ASSERT_TRUE(file.Commit(reason)) << reason;
    }
    EXPECT_EQ(Contents(frame), "the live run's frame");
    OutputFolder later;
    cleanUp(later);
    EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"00000.bmp"}));
}

// Reads at any offset, short at the end of the file and empty past it; the
// size and kind of what is open; a reason for a name that is not there.
TEST(SheetFile, ReadsAtOffsetsAndSaysWhatItIs) {
    const std::string bytes = Pattern(100000, 'a');
    const BytesFile sheet(bytes);
    FileKind kind = FileKind::Other;
    int64_t size = 0;
    std::string reason;
    ASSERT_TRUE(sheet.file().Stat(kind, size, reason)) << reason;
    EXPECT_EQ(kind, FileKind::Regular);
    EXPECT_EQ(size, 100000);
    struct Read {
        int64_t offset;
        size_t want, got;
    };
    for (const Read read :
         {Read{0, 14, 14}, Read{70001, 20000, 20000}, Read{99990, 64, 10}, Read{100000, 8, 0}, Read{500000, 8, 0}}) {
        std::string into(read.want, '\0');
        size_t got = 99;
        ASSERT_TRUE(sheet.file().ReadAt(into.data(), read.want, read.offset, got, reason)) << reason;
        ASSERT_EQ(got, read.got) << read.offset;
        EXPECT_EQ(into.substr(0, got), bytes.substr(static_cast<size_t>(std::min<int64_t>(read.offset, 100000)), got));
    }

    const TempFolder folder;
    ReadOnlyFile opened;
    ASSERT_TRUE(opened.Open(folder.path(), reason)) << reason;
    ASSERT_TRUE(opened.Stat(kind, size, reason)) << reason;
    EXPECT_EQ(kind, FileKind::Folder);

    ReadOnlyFile missing;
    reason.clear();
    EXPECT_FALSE(missing.Open(folder / "no such sheet.bmp", reason));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(reason.empty());
}

// A name near the system's longest still gets its temporary file: the part
// of the name that the temporary name shows is cut so that it fits, and a
// stale one left at that length is still taken for the target's.
TEST(SafeWrite, ANameNearTheLongestGetsATemporaryNameThatFits) {
    const TempFolder folder;
#ifdef _WIN32
    // The A functions take a path of up to MAX_PATH (260) bytes whole: there
    // the path runs out before a name nears 255 bytes.
    const size_t lengths[] = {259 - folder.path().size() - 1 - 12};
#else
    const size_t lengths[] = {243, 250, 255};
#endif
    for (const size_t length : lengths) {
        const std::string name = std::string(length - 5, 'a') + ".json";
        const std::string temporary = fs::path(TemporaryNameFor(folder / name)).filename().string();
        EXPECT_LE(temporary.size(), kLongestTemporaryName) << length;
        const auto isTarget = [&name](std::string_view shown) { return shown == TemporaryStem(name); };
        EXPECT_TRUE(IsTemporaryName(temporary, isTarget)) << length;

        ReplacingFile file;
        std::string reason;
        ASSERT_TRUE(file.Create(folder / name, reason)) << length << ": " << reason;
        ASSERT_TRUE(file.Write("{}", 2));
        ASSERT_TRUE(file.Commit(reason)) << length << ": " << reason;
        EXPECT_EQ(Contents(folder / name), "{}") << length;
    }
}

#if !defined(_WIN32)
// Standard input through a pipe becomes a file read at any offset, up to the
// limit and no further. (The program's own runs, a file given as standard
// input among them, are in cli_e2e_test.cpp.)
TEST(SheetFile, StandardInputIsCopiedUpToTheLimit) {
    const std::string bytes = Pattern(3 * 65536 + 17, 'A');  // more than a pipe holds at once
    std::signal(SIGPIPE, SIG_IGN);                           // the copy stops reading at the limit
    struct Case {
        int64_t limit;
        bool taken;
    };
    for (const Case c :
         {Case{static_cast<int64_t>(bytes.size()), true}, Case{static_cast<int64_t>(bytes.size()) - 1, false}}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const int saved = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        std::thread writer([&] {
            for (size_t at = 0; at < bytes.size();) {
                const ssize_t n = write(ends[1], bytes.data() + at, bytes.size() - at);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
            close(ends[1]);
        });
        ReadOnlyFile file;
        std::string reason;
        const bool opened = file.OpenStandardInput(c.limit, reason);
        dup2(saved, STDIN_FILENO);  // the writer may be waiting on a reader that has stopped
        close(saved);
        writer.join();
        ASSERT_EQ(opened, c.taken) << c.limit << ": " << reason;
        if (!c.taken) {
            EXPECT_EQ(reason, "it holds more than " + std::to_string(c.limit) + " bytes");
            continue;
        }
        FileKind kind = FileKind::Other;
        int64_t size = 0;
        ASSERT_TRUE(file.Stat(kind, size, reason)) << reason;
        EXPECT_EQ(kind, FileKind::Regular);
        EXPECT_EQ(size, static_cast<int64_t>(bytes.size()));
        std::string into(1000, '\0');
        size_t got = 0;
        ASSERT_TRUE(file.ReadAt(into.data(), into.size(), 131000, got, reason)) << reason;
        EXPECT_EQ(into.substr(0, got), bytes.substr(131000, 1000));
    }
}
#endif

#ifdef _WIN32
namespace {

// The private folders standing in folder: names of the form that the write
// gives them.
std::set<std::string> PrivateFolders(const std::string& folder) {
    std::set<std::string> found;
    const auto isPrivate = [](std::string_view shown) { return shown == kPrivateFolderStem; };
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && IsTemporaryName(name, isPrivate)) found.insert(name);
    }
    return found;
}

}  // namespace

// Over frames of an earlier run, each temporary file is made in a private
// folder of the frames' folder: the frame's name holds the old frame whole
// until the rename gives it the new one, no temporary name ever stands among
// the frames, the private folder stays the run's from frame to frame, and it
// goes with the run.
TEST(SafeWrite, ARerunWritesThroughAPrivateFolderAndKeepsEachFrameWhole) {
    const TempFolder folder;
    const std::set<std::string> frames = {"00000.bmp", "00001.bmp", "00002.bmp"};
    for (const std::string& name : frames) Put(folder / name, "old " + name);
    {
        OutputFolder frameFolder;
        std::string reason;
        ASSERT_TRUE(frameFolder.Open(folder.path(), reason)) << reason;
        ReplacingFile file;
        for (const std::string& name : frames) {
            ASSERT_TRUE(file.Create(frameFolder, name, reason)) << reason;
            const std::string large = Pattern(200000, 'a');
            ASSERT_TRUE(file.Write(large.data(), large.size()));
            EXPECT_EQ(Contents(folder / name), "old " + name);
            const std::set<std::string> inside = PrivateFolders(folder.path());
            ASSERT_EQ(inside.size(), 1u) << name;
            std::set<std::string> listed = frames;
            listed.insert(*inside.begin());
            EXPECT_EQ(Names(folder.path()), listed) << name;
            EXPECT_EQ(Names(folder / *inside.begin()).size(), 1u) << name;  // this frame's temporary file
            ASSERT_TRUE(file.Commit(reason)) << reason;
            EXPECT_EQ(Contents(folder / name), large) << name;
            EXPECT_TRUE(Names(folder / *inside.begin()).empty()) << name;
            // A run starting now cleans up, and leaves this run's folder,
            // empty as it is, for its next frame.
            OutputFolder starting;
            ASSERT_TRUE(starting.Open(folder.path(), reason)) << reason;
            starting.RemoveStaleTemporaries(
                [&frames](std::string_view shown) { return frames.count(std::string(shown)) > 0; });
            EXPECT_EQ(PrivateFolders(folder.path()), inside) << name;
        }
    }
    EXPECT_EQ(Names(folder.path()), frames);
}

// What a killed run left in its private folder goes at the next run's
// clean-up, and the folder with it; nothing of the user's goes, however
// like a private folder or a temporary file it is named.
TEST(SafeWrite, CleanUpTakesAKilledRunsPrivateFolderAndNothingOfTheUsers) {
    const TempFolder folder;
    struct Thing {
        std::string folder;                // a folder in the frames' folder, "" for a file there
        std::vector<std::string> files;    // its files (or the file's name)
        std::vector<std::string> removed;  // which of them the clean-up takes ("/" for the folder itself)
    };
    const std::string frameLeft = ".00000.bmp.tmp-Ab12Cd";
    const std::vector<Thing> things = {
        {".ZazoveVur.tmp-k1lled", {frameLeft, ".00007.bmp.tmp-zz99zz"}, {frameLeft, ".00007.bmp.tmp-zz99zz", "/"}},
        {".ZazoveVur.tmp-em9ty0", {}, {"/"}},  // killed between two frames
        {".ZazoveVur.tmp-user00", {frameLeft, "notes.txt"}, {frameLeft}},
        {".ZazoveVur.tmp-atlas0", {".walk.json.tmp-Ab12Cd"}, {}},  // not a frame's
        {".ZazoveVur.tmp-short", {frameLeft}, {}},
        {"ZazoveVur.tmp-nodot0", {frameLeft}, {}},
        {".ZazoveVur.tmp-Ab12Cd.old", {frameLeft}, {}},
        {"", {".ZazoveVur.tmp-f1le00"}, {}},
        {"", {"00003.bmp"}, {}},
    };
    for (const Thing& thing : things) {
        if (thing.folder.empty()) {
            Put(folder / thing.files[0], "the user's");
            continue;
        }
        fs::create_directory(folder / thing.folder);
        for (const std::string& file : thing.files) Put(folder / thing.folder + "/" + file, "left");
    }
    std::string reason;
    {
        OutputFolder next;
        ASSERT_TRUE(next.Open(folder.path(), reason)) << reason;
        ASSERT_TRUE(next.TakeAlone());
        const int removed = next.RemoveStaleTemporaries([](std::string_view name) {
            return name.size() == 9 && name.substr(5) == ".bmp" && name.find_first_not_of("0123456789") == 5;
        });
        EXPECT_EQ(removed, 3);
        next.Share();
        ReplacingFile file;
        ASSERT_TRUE(file.Create(next, "00000.bmp", reason)) << reason;
        ASSERT_TRUE(file.Write("frame", 5));
        ASSERT_TRUE(file.Commit(reason)) << reason;
    }
    std::set<std::string> kept = {"00000.bmp"};
    for (const Thing& thing : things) {
        const bool folderGoes = std::find(thing.removed.begin(), thing.removed.end(), "/") != thing.removed.end();
        const std::string top = thing.folder.empty() ? thing.files[0] : thing.folder;
        EXPECT_EQ(fs::exists(folder / top), !folderGoes) << top;
        if (folderGoes) continue;
        kept.insert(top);
        for (const std::string& file : thing.files) {
            const std::string path = thing.folder.empty() ? folder / file : folder / thing.folder + "/" + file;
            const bool goes = std::find(thing.removed.begin(), thing.removed.end(), file) != thing.removed.end();
            EXPECT_EQ(fs::exists(path), !goes) << path;
        }
    }
    EXPECT_EQ(Names(folder.path()), kept);
    EXPECT_EQ(Contents(folder / "00000.bmp"), "frame");
}
#endif
