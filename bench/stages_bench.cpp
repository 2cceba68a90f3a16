// Times each step of the cut on its own, over the library, from a sheet
// loaded once: the loader, the five detection stages, the report and the
// frame writer. Each detection stage starts from a copy of the list that the
// stage before it left, restored outside the timed region.
//
//   bench_stages --sheet=PATH [--distance=HEX] [--label=NAME] [--frames-dir=DIR]
//                [--background=auto] [--tolerance=N] [--alpha-threshold=N]
//                [--isolate] [--jobs=N] [Google Benchmark flags]
//
// With --background, --tolerance or --alpha-threshold the pixels are told
// from the background by that rule, as the command line's options do; the
// scan then includes choosing the background.
// The frame writer writes into DIR/Frames (default: the working directory);
// use a tmpfs there. With --isolate the stages record the runs' owners, each
// from the owners the stage before it left, and the frames hold their own
// sprite alone, as the program's --isolate does. --jobs sets the threads
// the run may use (RunState::jobs; 1 by default), for the load and the
// stages that work in bands of rows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/background.h"
#include "core/list_layout.h"
#include "core/run_owners.h"
#include "core/run_state.h"
#include "core/work_buffer.h"
#include "detect/stages.h"
#include "output/frame_encoder.h"
#include "output/output.h"
#include "sheet/sheet_loader.h"

namespace {

using Bytes = std::vector<char>;

Bytes Copy(const char* buffer, int32_t size) { return buffer ? Bytes(buffer, buffer + size) : Bytes(); }

// Puts a saved list back into a work buffer, as the stage before left it.
void Restore(const Bytes& saved, char*& buffer, int32_t& size, int32_t& loc) {
    size = static_cast<int32_t>(saved.size());
    AdjustRam(&buffer, size);
    if (!saved.empty()) std::memcpy(buffer, saved.data(), saved.size());
    loc = size;
}

struct Inputs {
    std::string sheet, label = "sheet", framesDir = ".";
    int32_t distance = 1;
    int32_t jobs = 1;
    BackgroundRule rule;
    ReadOnlyFile file;
    SheetHeader header;
    RunState run;  // the loaded sheet, and the lists each stage restarts from
    Bytes scanned, merged, built, fused, ordered;
    // With --isolate: the owners the stages record into, and as each stage
    // left them.
    bool isolate = false;
    RunOwners owners, ownersMerged, ownersBuilt, ownersFused, ownersOrdered;
};

bool Prepare(Inputs& in) {
    in.run.Console = std::fopen("/dev/null", "w");
    in.run.SpriteDistance = in.distance;
    in.run.jobs = in.jobs;
    in.run.Background = in.rule;
    std::string reason;
    if (!in.file.Open(in.sheet, reason)) {
        std::fprintf(stderr, "bench_stages: %s: %s\n", in.sheet.c_str(), reason.c_str());
        return false;
    }
    reason = GetBitmapInfo(in.file, in.header);
    if (reason.empty()) reason = LoadSheet(in.run, in.file, in.header);
    if (!reason.empty()) {
        std::fprintf(stderr, "bench_stages: %s: %s\n", in.sheet.c_str(), reason.c_str());
        return false;
    }
    RunState& r = in.run;
    ChooseBackground(r);
    if (in.isolate) r.Owners = &in.owners;
    FindSpriteCoordinates(r);
    in.scanned = Copy(r.PixelList, r.PixelListSize);
    OrganiseCoordinatesOnX(r);
    in.merged = Copy(r.PixelList, r.PixelListSize);
    in.ownersMerged = in.owners;
    FindSpritePositions(r);
    in.built = Copy(r.SpritePos, r.SpritePosSize);
    in.ownersBuilt = in.owners;
    FuseSimilarSprites(r);
    in.fused = Copy(r.SpritePos, r.SpritePosSize);
    in.ownersFused = in.owners;
    PredictOrder(r);
    in.ordered = Copy(r.Coordinate, r.CoordinateSize);
    in.ownersOrdered = in.owners;
    ReleaseBuffer(r.Palette, r.PaletteSize);
    return true;
}

void ReleaseLists(RunState& r) {
    ReleaseBuffer(r.Palette, r.PaletteSize);
    ReleaseBuffer(r.PixelList, r.PixelListSize, r.PixelListLoc);
    ReleaseBuffer(r.SpritePos, r.SpritePosSize, r.SpritePosLoc);
    ReleaseBuffer(r.Order, r.OrderSize, r.OrderLoc);
    ReleaseBuffer(r.Coordinate, r.CoordinateSize, r.CoordinateLoc);
}

// A detection stage timed from its input list: setup and cleanup untimed.
void StageLoop(benchmark::State& state, Inputs& in, const std::function<void(RunState&)>& setup,
               void (*stage)(RunState&)) {
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseLists(in.run);
        setup(in.run);
        state.ResumeTiming();
        stage(in.run);
    }
    ReleaseLists(in.run);  // the timed loop is over
}

void RemoveFrames(int32_t count, std::string_view extension) {
    for (int32_t i = 0; i < count; ++i) unlink(FrameFileName(i, extension).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    static Inputs in;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* key) -> const char* {
            const size_t n = std::strlen(key);
            return arg.compare(0, n, key) == 0 ? argv[i] + n : nullptr;
        };
        if (const char* v = value("--sheet="))
            in.sheet = v;
        else if (const char* v = value("--distance="))
            in.distance = static_cast<int32_t>(std::strtoul(v, nullptr, 16));
        else if (const char* v = value("--label="))
            in.label = v;
        else if (const char* v = value("--frames-dir="))
            in.framesDir = v;
        else if (arg == "--background=auto")
            in.rule.pick = BackgroundPick::Auto;
        else if (const char* v = value("--tolerance="))
            in.rule.tolerance = std::atoi(v);
        else if (const char* v = value("--alpha-threshold="))
            in.rule.alphaThreshold = std::atoi(v);
        else if (arg == "--isolate")
            in.isolate = true;
        else if (const char* v = value("--jobs="))
            in.jobs = std::max(1, std::atoi(v));
        else {
            std::fprintf(stderr, "bench_stages: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (in.sheet.empty()) {
        std::fprintf(stderr,
                     "usage: bench_stages --sheet=PATH [--distance=HEX] [--label=NAME] [--frames-dir=DIR] "
                     "[--isolate] [--jobs=N]\n");
        return 2;
    }
    if (!Prepare(in)) return 1;
    if (chdir(in.framesDir.c_str()) != 0) {
        std::perror(in.framesDir.c_str());
        return 1;
    }

    char distance[16];
    std::snprintf(distance, sizeof distance, "%X", static_cast<unsigned>(in.distance));
    const std::string prefix = in.label + "/D" + distance + "/";
    auto add = [&](const char* name, auto&& body) {
        // A fixed count of iterations: the untimed set-up (copying a list of
        // tens of MB) can cost far more than a stage that has little to do,
        // and letting the library pick the count from the timed part alone
        // would repeat that set-up for minutes.
        benchmark::RegisterBenchmark((prefix + name).c_str(), body)->Unit(benchmark::kMillisecond)->Iterations(3);
    };

    add("load", [](benchmark::State& state) {
        for (auto _ : state) {
            auto run = std::make_unique<RunState>();
            run->jobs = in.jobs;
            const std::string reason = LoadSheet(*run, in.file, in.header);
            if (!reason.empty()) state.SkipWithError(reason.c_str());
            state.PauseTiming();
            run.reset();
            state.ResumeTiming();
        }
    });
    add("scan", [](benchmark::State& state) {
        StageLoop(
            state, in, [](RunState&) {},
            [](RunState& r) {
                ChooseBackground(r);
                FindSpriteCoordinates(r);
            });
    });
    add("merge", [](benchmark::State& state) {
        StageLoop(
            state, in,
            [](RunState& r) {
                Restore(in.scanned, r.PixelList, r.PixelListSize, r.PixelListLoc);
                in.owners = RunOwners();
            },
            OrganiseCoordinatesOnX);
    });
    add("build", [](benchmark::State& state) {
        StageLoop(
            state, in,
            [](RunState& r) {
                Restore(in.merged, r.PixelList, r.PixelListSize, r.PixelListLoc);
                in.owners = in.ownersMerged;
            },
            FindSpritePositions);
    });
    add("fuse", [](benchmark::State& state) {
        StageLoop(
            state, in,
            [](RunState& r) {
                Restore(in.built, r.SpritePos, r.SpritePosSize, r.SpritePosLoc);
                in.owners = in.ownersBuilt;
            },
            FuseSimilarSprites);
    });
    add("order", [](benchmark::State& state) {
        StageLoop(
            state, in,
            [](RunState& r) {
                Restore(in.fused, r.SpritePos, r.SpritePosSize, r.SpritePosLoc);
                in.owners = in.ownersFused;
            },
            PredictOrder);
    });
    add("report", [](benchmark::State& state) {
        StageLoop(
            state, in, [](RunState& r) { Restore(in.ordered, r.Coordinate, r.CoordinateSize, r.CoordinateLoc); },
            [](RunState& r) { ReportSprites(r); });
    });
    add("write", [](benchmark::State& state) {
        const auto frames = static_cast<int32_t>(in.ordered.size() / kBoxRecordBytes);
        for (auto _ : state) {
            state.PauseTiming();
            RemoveFrames(frames, FrameExtension(in.run));
            ReleaseLists(in.run);
            Restore(in.ordered, in.run.Coordinate, in.run.CoordinateSize, in.run.CoordinateLoc);
            in.owners = in.ownersOrdered;
            state.ResumeTiming();
            WriteFrames(in.run);
            std::fflush(in.run.Console);
        }
        RemoveFrames(frames, FrameExtension(in.run));
        if (in.run.FrameFailed) state.SkipWithError("a frame could not be written");
    });

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
