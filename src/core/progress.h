// How far the long stages of a cut have got, for a front end that shows it
// (cli/progress_line.h draws it on a terminal). A stage only counts: per
// row or frame a compare of its counter, and now and then a call.
#pragma once

#include <cstdint>

enum class ProgressStage : uint8_t {
    Load,  // the sheet's rows read
    Scan,  // the detection stages, one each, in the transcript's order
    Merge,
    Build,
    Fuse,
    Order,
    Frames,   // frames written
    Preview,  // the preview's rows written
};

// What a front end gives the run (RunState::Progress).
class ProgressMeter {
public:
    // The stage has got to done of total units (rows, boxes, frames; total
    // 0 when they are not counted). Called with done 0 as the stage begins,
    // then every so often, never for every unit.
    virtual void Report(ProgressStage stage, int64_t done, int64_t total) = 0;
    // A line of the stage's own is about to be written on standard error:
    // what the meter shows goes, until the next report.
    virtual void Clear() = 0;
    // The stage has ended: what the meter shows goes.
    virtual void End() = 0;

protected:
    ~ProgressMeter() = default;
};

// One stage's reports, from its start to its end (this object's life), at
// most about kReportsAStage of them. Without a meter it costs the compare.
class StageProgress {
public:
    static constexpr int64_t kReportsAStage = 500;

    StageProgress(ProgressMeter* meter, ProgressStage stage, int64_t total);
    ~StageProgress();
    StageProgress(const StageProgress&) = delete;
    StageProgress& operator=(const StageProgress&) = delete;

    // done of the stage's units are through.
    void Advance(int64_t done) {
        if (done >= next_) Reach(done);
    }
    // Before a line of the stage's own on standard error.
    void Clear() {
        if (meter_ != nullptr) meter_->Clear();
    }

private:
    void Reach(int64_t done);

    ProgressMeter* meter_;
    ProgressStage stage_;
    int64_t total_;
    int64_t step_;
    int64_t next_;
};
