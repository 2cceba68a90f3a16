// The progress line of a cut at a terminal: one line on standard error that
// says which stage the cut is at, how far it has got (a bar, and for the
// frames "N of M frames") and the time since the sheet's cut began, drawn
// over in place and taken away when the stage ends. It shows what the
// transcript does not: every stage when the transcript is not on the
// terminal (-q, standard output a file or a pipe), and otherwise the stages
// without lines of their own (loading, the detection stages, the preview).
// Nothing of it reaches a file or a pipe.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "core/progress.h"

class ProgressLine final : public ProgressMeter {
public:
    using Clock = std::chrono::steady_clock;

    // A stage shows once it has run this long, and the line is drawn again at
    // most this often.
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

    // Draws on `to` when it is a terminal. `name` begins the line when it is
    // not empty (the sheet's, in a batch); `framesShown` says that the
    // transcript shows the frames on that terminal, line by line.
    ProgressLine(FILE* to, std::string name, bool framesShown);
    ~ProgressLine() { End(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Whether it draws at all: the run gets no meter otherwise.
    bool Draws() const { return columns_ > 0; }

    void Report(ProgressStage stage, int64_t done, int64_t total) override;
    void Clear() override;
    void End() override;

private:
    std::string Text(int64_t done, int64_t total, Clock::time_point now) const;

    FILE* to_;
    int columns_;
    std::string name_;
    bool framesShown_;
    Clock::time_point start_;
    Clock::time_point stageStart_;
    Clock::time_point drawnAt_;
    ProgressStage stage_ = ProgressStage::Load;
    bool inStage_ = false;
    size_t shown_ = 0;  // the columns drawn on the row, 0 when nothing is
};
