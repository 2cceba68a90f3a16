/*
 * Turns a stage's running count into spaced reports: the constructor sets a threshold, and Reach
 * reports and moves it on.
 */
#include "core/progress.h"

#include <algorithm>
#include <limits>

StageProgress::StageProgress(ProgressMeter* meter, ProgressStage stage, int64_t total)
    : meter_(meter), stage_(stage), total_(std::max<int64_t>(total, 0)) {
    // Uncounted stages, and every stage without a meter, never report.
    const bool counted = meter_ != nullptr && total_ > 0;
    // A total of 1200 gives a step of 2; the maximum keeps Advance out of Reach, which uses meter_
    // unchecked.
    step_ = counted ? std::max<int64_t>(1, total_ / kReportsAStage) : std::numeric_limits<int64_t>::max();
    next_ = step_;
    if (meter_ != nullptr) meter_->Report(stage_, 0, total_);
}

StageProgress::~StageProgress() {
    if (meter_ != nullptr) meter_->End();
}

void StageProgress::Reach(int64_t done) {
    meter_->Report(stage_, std::min(done, total_), total_);
    next_ = done + step_;
}
