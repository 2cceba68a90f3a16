#include "output/frame_keys.h"

#include "core/box_list.h"
#include "output/output.h"

namespace {

constexpr std::string_view kFields[] = {"sheet", "n", "anim", "i", "row", "col"};

// Calls field(name) for each {name} of text and literal(piece) for the text
// between them. False at a brace left open.
template <typename Field, typename Literal>
bool WalkTemplate(std::string_view text, Field field, Literal literal) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        literal(text.substr(at, open == std::string_view::npos ? std::string_view::npos : open - at));
        if (open == std::string_view::npos) return true;
        const size_t close = text.find('}', open);
        if (close == std::string_view::npos) return false;
        field(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return true;
}

}  // namespace

std::vector<FrameLabel> LabelFrames(const RunState& run, bool byRows) {
    const BoxList boxes(run);
    std::vector<FrameLabel> labels(boxes.size());
    size_t band = 0;  // one past the band of frame n
    int32_t start = 0;
    for (size_t n = 0; n < labels.size(); ++n) {
        while (band < run.BandStarts.size() && static_cast<size_t>(run.BandStarts[band]) <= n) {
            start = run.BandStarts[band];
            ++band;
        }
        FrameLabel& label = labels[n];
        label.n = static_cast<int32_t>(n);
        label.row = band == 0 ? 0 : static_cast<int32_t>(band - 1);
        label.col = static_cast<int32_t>(n) - start;
        label.anim = byRows ? label.row : 0;
        label.i = byRows ? label.col : label.n;
    }
    return labels;
}

std::string AnimationName(const std::vector<std::string>& names, int32_t k) {
    if (k >= 0 && static_cast<size_t>(k) < names.size()) return names[static_cast<size_t>(k)];
    return "row" + std::to_string(k);
}

std::string FrameTemplateError(std::string_view text) {
    if (text.empty()) return "needs a name with at least one field such as {n}";
    std::string unknown;
    const bool closed = WalkTemplate(
        text,
        [&](std::string_view name) {
            for (const std::string_view known : kFields)
                if (name == known) return;
            if (unknown.empty()) unknown = "{" + std::string(name) + "}";
        },
        [](std::string_view) {});
    if (!closed) return "leaves a { open";
    if (!unknown.empty()) return "names " + unknown + ", which is none of {sheet} {n} {anim} {i} {row} {col}";
    return "";
}

bool TemplateUses(std::string_view text, std::string_view field) {
    bool used = false;
    WalkTemplate(
        text, [&](std::string_view name) { used = used || name == field; }, [](std::string_view) {});
    return used;
}

std::string ExpandFrameName(std::string_view text, std::string_view sheet, const FrameLabel& label,
                            std::string_view anim) {
    std::string name;
    WalkTemplate(
        text,
        [&](std::string_view field) {
            if (field == "sheet") {
                name += sheet;
            } else if (field == "n") {
                name += FrameName(label.n, "");
            } else if (field == "anim") {
                name += anim;
            } else if (field == "i") {
                name += std::to_string(label.i);
            } else if (field == "row") {
                name += std::to_string(label.row);
            } else if (field == "col") {
                name += std::to_string(label.col);
            }
        },
        [&](std::string_view piece) { name += piece; });
    return name;
}
