/*
 * Works out where each frame stands in its band and animation, and turns that place into a name.
 * LabelFrames makes the labels, and KeyFrames expands one template per label and stops at the
 * first name it cannot accept. Checking, querying and expanding a template share one walker, so
 * they agree on what a field is. Expansion reports neither an unknown field nor an open brace, so
 * a template has to pass FrameTemplateError before it reaches KeyFrames.
 */
#include "output/frame_keys.h"

#include <optional>
#include <unordered_map>

#include "core/box_list.h"
#include "output/frame_encoder.h"
#include "output/output.h"
#include "system/file_access.h"

namespace {

constexpr std::string_view kFields[] = {"sheet", "n", "anim", "i", "row", "col"};

// Calls field(name) for each {name} of text and literal(piece) for the text
// between them. False at a brace left open.
template <typename Field, typename Literal>
bool WalkTemplate(std::string_view text, Field field, Literal literal) {
    // For "a{n}b" the calls are literal("a"), field("n"), literal("b"). Pieces may be empty, as
    // before a leading brace, and a "}" without a "{" before it is plain text.
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        // Runs before the closing brace is looked for, so on a false return the callbacks have
        // already seen everything ahead of the open brace.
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
        // Needs BandStarts in ascending order, since band only moves forward. With starts 0 and 3,
        // frame 4 leaves band at 2 and start at 3, which gives row 1 and col 1. A loop rather than
        // a single test steps over bands that share a start.
        while (band < run.BandStarts.size() && static_cast<size_t>(run.BandStarts[band]) <= n) {
            start = run.BandStarts[band];
            ++band;
        }
        FrameLabel& label = labels[n];
        label.n = static_cast<int32_t>(n);
        // While no band has started, or when there are none, the frame counts as row 0 and its col
        // is n.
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
    // The first field that is none of ours: a view into text. (Kept as a
    // view: building "{name}" inside the walk makes GCC 12 at -O3 warn
    // falsely of an overlapping copy.)
    std::optional<std::string_view> unknown;
    const bool closed = WalkTemplate(
        text,
        [&](std::string_view name) {
            for (const std::string_view known : kFields)
                if (name == known) return;
            // Only the first unknown field is kept for the message. The view stays valid because
            // text outlives the walk.
            if (!unknown) unknown = name;
        },
        [](std::string_view) {});
    if (!closed) return "leaves a { open";
    if (unknown) {
        std::string error = "names {";
        error.append(*unknown);
        error.append("}, which is none of {sheet} {n} {anim} {i} {row} {col}");
        return error;
    }
    return "";
}

bool TemplateUses(std::string_view text, std::string_view field) {
    bool used = false;
    // The walk's result is dropped: fields ahead of an open brace still count as used.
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
                // The empty extension leaves the bare digits, "00042" for frame 42.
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

std::string KeyFrames(const RunState& run, const FrameKeyRule& rule, const std::vector<FrameLabel>& labels,
                      std::vector<std::string>& keys) {
    std::string text = rule.frameNames;
    // Without a template, frames grouped by rows get a default one. In the other case text stays
    // empty, which selects the numbered file names below. Either way a batch puts the sheet's stem
    // in front.
    if (text.empty() && rule.animationsByRows) text = rule.batch ? "{sheet}/{anim}_{i}" : "{anim}_{i}";
    const std::string extension(FrameExtension(run));
    keys.clear();
    keys.reserve(labels.size());
    for (const FrameLabel& label : labels) {
        if (text.empty()) {
            keys.push_back(rule.batch ? rule.sheetStem + "/" + FrameName(label.n, extension)
                                      : FrameName(label.n, extension));
        } else {
            keys.push_back(
                ExpandFrameName(text, rule.sheetStem, label, AnimationName(rule.animationNames, label.anim)));
        }
    }
    // The map's keys are views of the strings in keys, so keys must not grow or change while this
    // loop runs.
    std::unordered_map<std::string_view, int32_t> seen;
    for (size_t n = 0; n < keys.size(); ++n) {
        // emplace leaves an existing entry alone, so at->second is the earlier frame. With "{col}"
        // and bands starting at 0 and 3, frames 0 and 3 are both "0", and the error names those
        // two.
        const auto [at, fresh] = seen.emplace(keys[n], static_cast<int32_t>(n));
        if (!fresh) {
            return "--frame-names \"" + text + "\" gives frames " + std::to_string(at->second) + " and " +
                   std::to_string(n) + " the one name \"" + keys[n] + "\"";
        }
        // Tested on the expanded name, since a sheet stem or an animation name can bring in a
        // separator that the template itself lacks.
        if (rule.nameFiles) {
            const std::string& name = keys[n];
            if (name == "." || name == ".." || name.find_first_of(kPathSeparators) != std::string::npos)
                return "--frame-names \"" + text + "\" gives frame " + std::to_string(n) + " the name \"" + name +
                       "\", which --name-files cannot give a file";
        }
    }
    return "";
}
