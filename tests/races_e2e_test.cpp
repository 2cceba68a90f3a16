// The frames of a large cut when the run is killed at any moment, when runs
// share the folder and clean it up beside each other, and when the folder's
// name is pointed elsewhere mid-run. Every frame name holds a complete frame
// (the bytes of an undisturbed run's), no frame is lost, and nothing is left
// over once a later run has been through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/bmp_builder.h"
#include "support/png_builder.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

// Under valgrind a run is many times slower: the sheets are smaller and the
// runs get longer before SIGALRM.
// Scales a count of sprites or tries down under valgrind.
int32_t Scaled(int32_t count, int32_t underValgrind) { return UnderValgrind() ? underValgrind : count; }

// columns x rows sprites of (step - 2) x (step - 2) pixels, each of its own
// colour, so that a frame in the wrong name or cut short shows.
Sheet SpriteGrid(int32_t columns, int32_t rows, int32_t step) {
    Sheet sheet(columns * step, rows * step, {255, 255, 255});
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            const int32_t k = row * columns + column;
            const Rgb colour{static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(row)};
            sheet.Fill(column * step + 1, row * step + 1, column * step + step - 2, row * step + step - 2, colour);
        }
    }
    return sheet;
}

PngImage AsPng(const Sheet& sheet) {
    PngImage image;
    image.width = static_cast<uint32_t>(sheet.width);
    image.height = static_cast<uint32_t>(sheet.height);
    image.colourType = 2;
    for (const Rgb& pixel : sheet.pixels) image.samples.insert(image.samples.end(), {pixel.r, pixel.g, pixel.b});
    return image;
}

// Every name in the folder with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    return files;
}

// The program started in dir with args, its standard error into errFile;
// ended by SIGALRM if it runs past 30 s (4 minutes under valgrind).
pid_t Start(const std::string& dir, const std::vector<std::string>& args, const std::string& errFile) {
    std::vector<std::string> words = {"ZazoveVur"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        alarm(UnderValgrind() ? 240 : 30);
        execv(ZAZOVEVUR_PATH, argv.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

using Clock = std::chrono::steady_clock;

struct Fixture {
    WorkDir work;
    std::map<std::string, std::string> expected;  // the frames of an undisturbed run
    std::chrono::microseconds runTime{};
    std::vector<std::string> args;  // the run's command line

    // 3000 small frames by default (200 under valgrind); cut with `options`
    // and then the sheet, a BMP or a PNG.
    explicit Fixture(int32_t columns = 60, int32_t rows = Scaled(50, 4), std::vector<std::string> options = {"-q"},
                     bool png = false)
        : args(std::move(options)) {
        const Sheet sheet = SpriteGrid(columns, rows, 5);
        const std::string name = png ? "sheet.png" : "sheet.bmp";
        WriteFileBytes(work.path + "/" + name, png ? EncodePng(AsPng(sheet)) : EncodeBmp(sheet));
        args.push_back(name);
        std::vector<std::string> reference = {"-o", "reference"};
        reference.insert(reference.end(), args.begin(), args.end());
        const auto start = Clock::now();
        const int status = Wait(Start(work.path, reference, work.path + "/err"));
        runTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(work.path + "/err");
        expected = Contents(work.path + "/reference");
        EXPECT_EQ(expected.size(), static_cast<size_t>(columns * rows));
    }

    // Checks that every name in folder is a complete frame of the undisturbed
    // run, or, up to `temporariesMayStay` of them, a temporary file.
    void ExpectOnlyWholeFrames(const std::string& folder, int temporariesMayStay, const std::string& what) const {
        int temporaries = 0;
        for (const auto& [name, bytes] : Contents(folder)) {
            if (name.front() == '.') {
                ++temporaries;
                continue;
            }
            const auto frame = expected.find(name);
            ASSERT_NE(frame, expected.end()) << what << ": " << name;
            EXPECT_EQ(bytes, frame->second) << what << ": " << name << " is not the whole frame";
        }
        EXPECT_LE(temporaries, temporariesMayStay) << what;
    }
};

}  // namespace

// SIGTERM and SIGINT end a run after it removed the files it was writing,
// with the signal's own status; SIGKILL leaves at most one file a thread
// (one that was taking the place of an earlier frame), which the next run
// removes. Either way no frame is ever torn, on one thread or on eight.
TEST(Races, KilledRunsLeaveWholeFramesAndTheNextRunCleansUp) {
    const Fixture fixture;
    const std::string frames = fixture.work.path + "/Frames";
    std::mt19937 pick(20261225);
    std::uniform_int_distribution<long long> moment(0, fixture.runTime.count());
    for (const int jobs : {1, 8}) {
        const std::vector<std::string> args = {"-q", "--jobs", std::to_string(jobs), "sheet.bmp"};
        for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
            for (int attempt = 0; attempt < Scaled(4, 2); ++attempt) {
                const std::string what =
                    std::string(strsignal(signal)) + " try " + std::to_string(attempt) + " on " + std::to_string(jobs);
                const pid_t pid = Start(fixture.work.path, args, fixture.work.path + "/err");
                std::this_thread::sleep_for(std::chrono::microseconds(moment(pick)));
                kill(pid, signal);
                const int status = Wait(pid);
                if (WIFEXITED(status)) {
                    EXPECT_EQ(WEXITSTATUS(status), 0) << what;  // done before the signal came
                } else {
                    ASSERT_TRUE(WIFSIGNALED(status)) << what;
                    EXPECT_EQ(WTERMSIG(status), signal) << what;
                }
                fixture.ExpectOnlyWholeFrames(frames, signal == SIGKILL ? jobs : 0, what);
            }
            const int status = Wait(Start(fixture.work.path, args, fixture.work.path + "/err"));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(fixture.work.path + "/err");
            EXPECT_EQ(Contents(frames), fixture.expected) << strsignal(signal) << ": the next run leaves nothing over";
        }
    }
}

namespace {

// Count the names in folder that start with prefix.
size_t CountStarting(const std::string& folder, const std::string& prefix) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().rfind(prefix, 0) == 0;
    return count;
}

}  // namespace

// Three runs into one folder, the second starting while the first holds it
// alone to clean up and the third once the first has gone, while the second
// still writes. The first cuts a BMP sheet of one sprite, and cleans up the
// temporary BMP frames planted for it; the others cut a PNG sheet into 100
// frames with a wide margin, slow to encode, so that each one's temporary
// file stands long enough to be seen. The second must wait for the clean-up
// and then hold its claim, so that the third, finding it there, leaves its
// files alone: every run writes all its frames.
TEST(Races, ARunStartingDuringAnothersCleanUpKeepsItsClaim) {
    const Fixture fixture(10, 10, {"-q", "--margin", UnderValgrind() ? "40" : "300"}, true);
    const std::string& dir = fixture.work.path;
    Sheet one(3, 3, {255, 255, 255});
    one.at(1, 1) = {0, 0, 0};
    WriteFileBytes(dir + "/one.bmp", EncodeBmp(one));
    constexpr int kPlanted = 3000;
    for (int round = 0; round < Scaled(3, 1); ++round) {
        const std::string what = "round " + std::to_string(round);
        fs::remove_all(dir + "/Frames");
        fs::create_directory(dir + "/Frames");
        for (int k = 0; k < kPlanted; ++k) {
            char name[48];
            std::snprintf(name, sizeof name, "/Frames/.%05d.bmp.tmp-%06d", k, k);
            WriteFileBytes(dir + name, "");
        }
        const pid_t first = Start(dir, {"-q", "one.bmp"}, dir + "/err0");
        while (CountStarting(dir + "/Frames", ".") == kPlanted)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const pid_t second = Start(dir, fixture.args, dir + "/err1");
        const int firstStatus = Wait(first);
        const pid_t third = Start(dir, fixture.args, dir + "/err2");
        const int statuses[] = {firstStatus, Wait(second), Wait(third)};
        for (int k = 0; k < 3; ++k) {
            const std::string err = ReadFileBytes(dir + "/err" + std::to_string(k));
            EXPECT_TRUE(WIFEXITED(statuses[k]) && WEXITSTATUS(statuses[k]) == 0) << what << " run " << k << "\n" << err;
            EXPECT_EQ(err, "") << what << " run " << k;
        }
        std::map<std::string, std::string> frames = Contents(dir + "/Frames");
        EXPECT_EQ(frames.erase("00000.bmp"), 1u) << what;
        EXPECT_EQ(frames, fixture.expected) << what;
    }
}

// ./Frames is a link to one folder and is pointed at another mid-run: the
// run's frames all go into the folder it opened, the other folder gets
// nothing, and a later run fills the other folder whole.
TEST(Races, AFolderSwappedMidRunKeepsTheRunsFramesTogether) {
    const Fixture fixture;
    const std::string& dir = fixture.work.path;
    // The swap comes once the run has written from a tenth to a half of its
    // frames, a different share each try.
    const size_t frames = fixture.expected.size();
    std::mt19937 pick(11);
    std::uniform_int_distribution<size_t> share(frames / 10, frames / 2);
    for (int attempt = 0; attempt < Scaled(4, 1); ++attempt) {
        const std::string what = "try " + std::to_string(attempt);
        for (const char* name : {"/first", "/second", "/Frames"}) fs::remove_all(dir + name);
        fs::create_directory(dir + "/first");
        fs::create_directory(dir + "/second");
        fs::create_directory_symlink("first", dir + "/Frames");
        const pid_t pid = Start(dir, {"-q", "sheet.bmp"}, dir + "/err");
        const size_t before = share(pick);
        int status = 0;
        bool ended = false;
        while (!ended && CountStarting(dir + "/first", "") < before) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        fs::create_directory_symlink("second", dir + "/Frames.new");
        fs::rename(dir + "/Frames.new", dir + "/Frames");
        if (!ended) status = Wait(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << "\n" << ReadFileBytes(dir + "/err");
        EXPECT_EQ(Contents(dir + "/first"), fixture.expected) << what;
        EXPECT_EQ(Contents(dir + "/second").size(), 0u) << what;

        const int again = Wait(Start(dir, {"-q", "sheet.bmp"}, dir + "/err"));
        EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << what;
        EXPECT_EQ(Contents(dir + "/second"), fixture.expected) << what;
    }
}
