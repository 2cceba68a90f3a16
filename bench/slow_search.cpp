// Hunts for sheets that make a detection stage slow: a hill-climb over the
// parameters of the pattern generator (tests/support/sheet_gen.h). Each
// candidate sheet runs the whole detection chain at every distance from 0
// to 0x40, each stage timed on its own; the worst distances are timed again,
// best of three, and a candidate's score is its worst detection time per
// megapixel over the distances. The climb keeps the
// best candidate and mutates it, starting afresh now and then; it also
// keeps, for every stage, the candidate and distance where that stage alone
// was slowest. At the end the finds are timed again (best of five) and
// written out as bench cases, scaled up to a bench-sized sheet.
//
//   bench_slow_search [--seconds=N] [--side=PIXELS] [--seed=N] [--scale=N] [--out=FILE]
//
// --side is the side of the square sheets searched (default 1024); --scale
// multiplies a find's size and grid for its bench case (default 4, a
// 4096 x 4096 sheet with the same pattern at the same pixel scale). The
// cases go to --out, one a line: a name, the generator's layout (as
// make_bench_sheet takes it after "layout:") and the distance in hex.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "detect/stages.h"
#include "support/sheet_gen.h"

namespace {

constexpr int kStages = 5;
constexpr std::array<const char*, kStages> kStageNames = {"scan", "merge", "build", "fuse", "order"};
constexpr int32_t kMostDistance = 0x40;

using Clock = std::chrono::steady_clock;

struct Timing {
    std::array<double, kStages> msPerMp{};
    double total() const {
        double sum = 0;
        for (const double v : msPerMp) sum += v;
        return sum;
    }
};

void ReleaseLists(RunState& r) {
    ReleaseBuffer(r.Palette, r.PaletteSize);
    ReleaseBuffer(r.PixelList, r.PixelListSize, r.PixelListLoc);
    ReleaseBuffer(r.SpritePos, r.SpritePosSize, r.SpritePosLoc);
    ReleaseBuffer(r.Order, r.OrderSize, r.OrderLoc);
    ReleaseBuffer(r.Coordinate, r.CoordinateSize, r.CoordinateLoc);
}

// The chain once over the loaded sheet at one distance, each stage timed.
Timing TimeChain(RunState& run, int32_t distance, double megapixels) {
    using Stage = void (*)(RunState&);
    constexpr std::array<Stage, kStages> stages = {FindSpriteCoordinates, OrganiseCoordinatesOnX, FindSpritePositions,
                                                   FuseSimilarSprites, PredictOrder};
    run.SpriteDistance = distance;
    run.BitmapLoc = 0;
    Timing t;
    for (int s = 0; s < kStages; ++s) {
        const auto start = Clock::now();
        stages[static_cast<size_t>(s)](run);
        t.msPerMp[static_cast<size_t>(s)] =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count() / megapixels;
    }
    ReleaseLists(run);
    return t;
}

// The stage-by-stage minimum of `repeats` runs of the chain.
Timing BestOf(RunState& run, int32_t distance, double megapixels, int repeats) {
    Timing best = TimeChain(run, distance, megapixels);
    for (int i = 1; i < repeats; ++i) {
        const Timing t = TimeChain(run, distance, megapixels);
        for (size_t s = 0; s < kStages; ++s) best.msPerMp[s] = std::min(best.msPerMp[s], t.msPerMp[s]);
    }
    return best;
}

struct Candidate {
    uint64_t seed = 0;
    PatternLayout layout;
};

// What one candidate gave: its worst detection time over the distances, and
// for every stage its worst time and where.
struct Score {
    double worst = 0;
    int32_t worstDistance = 0;
    std::array<double, kStages> stageWorst{};
    std::array<int32_t, kStages> stageDistance{};
};

class Search {
public:
    Search(int32_t side, uint64_t seed) : side_(side), rng_(seed) {
        quiet_ = std::fopen("/dev/null", "w");
        run_.Console = quiet_;
    }
    ~Search() {
        if (quiet_ != nullptr) std::fclose(quiet_);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    Score Evaluate(const Candidate& c, int repeats) {
        PutSheet(run_, PatternSheet(c.seed, c.layout));
        const double megapixels = double(c.layout.width) * c.layout.height / 1e6;
        Score score;
        for (int32_t d = 0; d <= kMostDistance; ++d) {
            const Timing t = BestOf(run_, d, megapixels, repeats);
            if (t.total() > score.worst) score.worst = t.total(), score.worstDistance = d;
            for (size_t s = 0; s < kStages; ++s) {
                if (t.msPerMp[s] > score.stageWorst[s]) score.stageWorst[s] = t.msPerMp[s], score.stageDistance[s] = d;
            }
        }
        // A single run can catch the machine busy: the worst distances
        // found are timed again, best of three, and those figures stand.
        if (repeats < 3) {
            Confirm(score.worst, score.worstDistance, -1, megapixels);
            for (size_t s = 0; s < kStages; ++s) {
                Confirm(score.stageWorst[s], score.stageDistance[s], static_cast<int>(s), megapixels);
            }
        }
        ++evaluated_;
        return score;
    }

    // The figure for the whole detection (stage -1) or one stage at a
    // distance, timed again.
    void Confirm(double& figure, int32_t distance, int stage, double megapixels) {
        const Timing t = BestOf(run_, distance, megapixels, 3);
        figure = stage < 0 ? t.total() : t.msPerMp[static_cast<size_t>(stage)];
    }

    Candidate Random() {
        Candidate c;
        c.seed = rng_.Next();
        c.layout.width = c.layout.height = side_;
        c.layout.across = rng_.Range(1, 16);
        c.layout.down = rng_.Range(1, 16);
        c.layout.fillPercent = rng_.Range(50, 100);
        c.layout.roughness = rng_.Range(0, 100);
        c.layout.pattern = static_cast<Pattern>(rng_.Range(0, kPatternCount - 1));
        c.layout.param = rng_.Range(0, 100);
        c.layout.noisePerMille = rng_.Chance(1, 3) ? rng_.Range(1, 60) : 0;
        return c;
    }

    // One or two parameters moved a little, or the seed changed.
    Candidate Mutate(Candidate c) {
        for (int moves = rng_.Range(1, 2); moves > 0; --moves) {
            PatternLayout& s = c.layout;
            switch (rng_.Range(0, 7)) {
                case 0: s.across = std::clamp(s.across + rng_.Range(-4, 4), 1, std::min(side_, 128)); break;
                case 1: s.down = std::clamp(s.down + rng_.Range(-4, 4), 1, std::min(side_, 128)); break;
                case 2: s.fillPercent = std::clamp(s.fillPercent + rng_.Range(-15, 15), 1, 100); break;
                case 3: s.roughness = std::clamp(s.roughness + rng_.Range(-25, 25), 0, 100); break;
                case 4: s.pattern = static_cast<Pattern>(rng_.Range(0, kPatternCount - 1)); break;
                case 5: s.param = std::clamp(s.param + rng_.Range(-20, 20), 0, 100); break;
                case 6: s.noisePerMille = std::clamp(s.noisePerMille + rng_.Range(-20, 20), 0, 200); break;
                default: c.seed = rng_.Next(); break;
            }
        }
        return c;
    }

    bool Chance(uint32_t num, uint32_t den) { return rng_.Chance(num, den); }
    int evaluated() const { return evaluated_; }

private:
    int32_t side_;
    SheetRng rng_;
    FILE* quiet_ = nullptr;
    RunState run_;
    int evaluated_ = 0;
};

// A find scaled up for the bench: the sheet and its grid both `scale` times
// larger, so that blobs keep their size and pattern.
PatternLayout Scaled(PatternLayout s, int32_t scale) {
    s.width *= scale;
    s.height *= scale;
    s.across = std::min(s.across * scale, s.width);
    s.down = std::min(s.down * scale, s.height);
    return s;
}

// The starting points: the giants the bench already has, and each pattern
// once.
std::vector<Candidate> Starts(int32_t side) {
    std::vector<Candidate> starts;
    for (int p = 0; p < kPatternCount; ++p) {
        Candidate c;
        c.seed = static_cast<uint64_t>(p) + 1;
        c.layout.width = c.layout.height = side;
        c.layout.across = c.layout.down = p == static_cast<int>(Pattern::Giants) ? 4 : 2 + p % 3;
        c.layout.fillPercent = 88;
        c.layout.roughness = 60;
        c.layout.pattern = static_cast<Pattern>(p);
        c.layout.param = 50;
        starts.push_back(c);
    }
    return starts;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    int32_t side = 1024, scale = 4;
    uint64_t seed = 1;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* key) -> const char* {
            const size_t n = std::strlen(key);
            return arg.compare(0, n, key) == 0 ? argv[i] + n : nullptr;
        };
        if (const char* v = value("--seconds="))
            seconds = std::atof(v);
        else if (const char* v = value("--side="))
            side = std::atoi(v);
        else if (const char* v = value("--seed="))
            seed = std::strtoull(v, nullptr, 10);
        else if (const char* v = value("--scale="))
            scale = std::atoi(v);
        else if (const char* v = value("--out="))
            out = v;
        else {
            std::fprintf(stderr,
                         "usage: bench_slow_search [--seconds=N] [--side=PIXELS] [--seed=N] [--scale=N] "
                         "[--out=FILE]\n");
            return 2;
        }
    }
    if (side < 16 || side > 4096 || scale < 1 || int64_t{side} * scale > 16384 || seconds <= 0) {
        std::fprintf(stderr,
                     "bench_slow_search: --side 16..4096, --scale 1 or more up to 16384 pixels, --seconds > 0\n");
        return 2;
    }

    Search search(side, seed);
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);

    struct Find {
        Candidate c;
        double msPerMp = 0;
        int32_t distance = 0;
    };
    Find worst;                              // the worst whole detection
    std::array<Find, kStages> stageWorst{};  // the worst of each stage alone
    auto note = [&](const Candidate& c, const Score& s) {
        if (s.worst > worst.msPerMp) worst = {c, s.worst, s.worstDistance};
        for (size_t k = 0; k < kStages; ++k) {
            if (s.stageWorst[k] > stageWorst[k].msPerMp) stageWorst[k] = {c, s.stageWorst[k], s.stageDistance[k]};
        }
    };

    Candidate current;
    double currentScore = -1;
    for (const Candidate& c : Starts(side)) {
        const Score s = search.Evaluate(c, 1);
        note(c, s);
        if (s.worst > currentScore) current = c, currentScore = s.worst;
        if (Clock::now() >= deadline) break;
    }
    int sinceBetter = 0;
    while (Clock::now() < deadline) {
        // Stuck for a while: start again from a random sheet, now and then.
        const bool restart = sinceBetter > 30 && search.Chance(1, 4);
        const Candidate next = restart ? search.Random() : search.Mutate(current);
        const Score s = search.Evaluate(next, 1);
        note(next, s);
        if (restart || s.worst > currentScore) {
            current = next;
            currentScore = s.worst;
            sinceBetter = 0;
        } else {
            ++sinceBetter;
        }
    }

    // The finds timed again, best of five, at their own distance.
    std::printf("searched %d sheets of %d x %d in %.0f s, distances 0 to %X each\n", search.evaluated(), side, side,
                seconds, static_cast<unsigned>(kMostDistance));
    std::printf("%-8s %12s %4s  %s\n", "worst", "ms/MP", "D", "seed and layout");
    struct Kept {
        std::string name;
        Find find;
    };
    std::vector<Kept> kept = {{"detect", worst}};
    for (size_t k = 0; k < kStages; ++k) kept.push_back({kStageNames[k], stageWorst[k]});
    FILE* file = out.empty() ? nullptr : std::fopen(out.c_str(), "w");
    if (!out.empty() && file == nullptr) {
        std::perror(out.c_str());
        return 1;
    }
    RunState run;
    FILE* quiet = std::fopen("/dev/null", "w");
    run.Console = quiet;
    for (size_t k = 0; k < kept.size(); ++k) {
        const Find& f = kept[k].find;
        PutSheet(run, PatternSheet(f.c.seed, f.c.layout));
        const Timing t = BestOf(run, f.distance, double(side) * side / 1e6, 5);
        const double figure = k == 0 ? t.total() : t.msPerMp[k - 1];
        std::printf("%-8s %12.3f %4X  %s\n", kept[k].name.c_str(), figure, static_cast<unsigned>(f.distance),
                    FormatLayout(f.c.seed, f.c.layout).c_str());
        if (file != nullptr) {
            std::fprintf(file, "slow-%s %s %X\n", kept[k].name.c_str(),
                         FormatLayout(f.c.seed, Scaled(f.c.layout, scale)).c_str(), static_cast<unsigned>(f.distance));
        }
    }
    std::fclose(quiet);
    if (file != nullptr && std::fclose(file) != 0) {
        std::perror(out.c_str());
        return 1;
    }
    return 0;
}
