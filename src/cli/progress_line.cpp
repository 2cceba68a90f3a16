#include "cli/progress_line.h"

#include <algorithm>
#include <utility>

#include "system/terminal_line.h"

namespace {

// The stage as the line names it, in the transcript's words.
const char* StageWords(ProgressStage stage) {
    switch (stage) {
        case ProgressStage::Load: return "loading the sheet";
        case ProgressStage::Scan: return "finding sprite co-ordinates";
        case ProgressStage::Merge: return "organising the co-ordinates on X";
        case ProgressStage::Build: return "finding sprite positions";
        case ProgressStage::Fuse: return "fusing similar sprites";
        case ProgressStage::Order: return "predicting their order";
        case ProgressStage::Frames: return "writing frames";
        case ProgressStage::Preview: return "writing the preview";
    }
    return "";
}

constexpr size_t kBarCells = 24;

}  // namespace

ProgressLine::ProgressLine(FILE* to, std::string name, bool framesShown)
    : to_(to),
      columns_(TerminalColumns(to)),
      name_(std::move(name)),
      framesShown_(framesShown),
      start_(Clock::now()),
      drawnAt_(start_ - kInterval) {}

void ProgressLine::Report(ProgressStage stage, int64_t done, int64_t total) {
    if (columns_ <= 0) return;
    const Clock::time_point now = Clock::now();
    if (!inStage_ || stage != stage_ || done == 0) {
        inStage_ = true;
        stage_ = stage;
        stageStart_ = now;
        return;
    }
    if (stage == ProgressStage::Frames && framesShown_) return;
    if (now - stageStart_ < kInterval || now - drawnAt_ < kInterval) return;
    const std::string text = Text(done, total, now);
    DrawOverRow(to_, text, shown_);
    shown_ = text.size();
    drawnAt_ = now;
}

void ProgressLine::Clear() {
    if (shown_ == 0) return;
    DrawOverRow(to_, "", shown_);
    shown_ = 0;
}

void ProgressLine::End() {
    Clear();
    inStage_ = false;
}

std::string ProgressLine::Text(int64_t done, int64_t total, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    char tail[64];
    if (stage_ == ProgressStage::Frames) {
        std::snprintf(tail, sizeof tail, " %lld of %lld frames  %.1f s", static_cast<long long>(done),
                      static_cast<long long>(total), seconds);
    } else {
        std::snprintf(tail, sizeof tail, "  %.1f s", seconds);
    }
    // What fits on the row with three columns to spare, so that the "^C"
    // a terminal echoes for Ctrl-C stays on the row that the line is taken
    // from: the name goes first, then the bar narrows, then the words are
    // cut short.
    const size_t room = columns_ > 3 ? static_cast<size_t>(columns_ - 3) : 0;
    std::string head = StageWords(stage_);
    if (!name_.empty() && name_.size() + 2 + head.size() + kBarCells + 3 + std::char_traits<char>::length(tail) <= room)
        head = name_ + ": " + head;
    // On a narrow row the time goes, then the stage's words are cut short,
    // so that the count stays whole where it fits.
    if (head.size() + std::char_traits<char>::length(tail) > room && stage_ == ProgressStage::Frames) {
        std::snprintf(tail, sizeof tail, " %lld of %lld frames", static_cast<long long>(done),
                      static_cast<long long>(total));
    }
    const size_t tailSize = std::char_traits<char>::length(tail);
    if (head.size() + tailSize > room) head.resize(room > tailSize ? room - tailSize : 0);
    std::string text = head;
    if (total > 0) {
        const size_t fixed = head.size() + 3 + std::char_traits<char>::length(tail);
        const size_t cells = room > fixed ? std::min(kBarCells, room - fixed) : 0;
        if (cells > 0) {
            const auto filled = static_cast<size_t>(static_cast<double>(cells) * static_cast<double>(done) /
                                                    static_cast<double>(total));
            text += " [" + std::string(std::min(filled, cells), '#') +
                    std::string(cells - std::min(filled, cells), '.') + "]";
        }
    }
    text += tail;
    if (text.size() > room) text.resize(room);
    return text;
}
