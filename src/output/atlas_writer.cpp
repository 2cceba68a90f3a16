/*
 * Turns the boxes of a run into an atlas model and writes that model in a chosen format. The
 * format is looked up by name or by a path's extension, and a lookup returns a pointer into the
 * shared list, or null. MakeAtlasModel fills one frame per box, all of them on page 0. WriteAtlas
 * takes such a model, or one whose frames are spread over several pages; when the format holds one
 * page, it splits the model with PageOfModel and calls itself for each part.
 */
#include "output/atlas_writer.h"

#include <cmath>
#include <utility>

#include "core/printable_name.h"
#include "core/tell.h"
#include "output/atlas_pack.h"
#include "output/frame_encoder.h"
#include "output/output.h"
#include "output/output_file.h"

namespace {

// Folds A to Z only, whatever the locale: 'J' becomes 'j', and the bytes of a non-ASCII UTF-8
// letter pass unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

const AtlasWriter* FindAtlasWriter(std::string_view name) {
    for (const AtlasWriter& writer : AtlasWriters()) {
        if (writer.name == name) return &writer;
    }
    return nullptr;
}

const AtlasWriter* AtlasWriterForFile(std::string_view path) {
    // The folders are cut off first, so that a dot in one is not read as an extension: "v1.2/hero"
    // has none, "v1.2/hero.JSON" has ".JSON".
    const size_t slash = path.find_last_of(kPathSeparators);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    for (const AtlasWriter& writer : AtlasWriters()) {
        if (!writer.extension.empty() && SameIgnoringCase(name.substr(dot), writer.extension)) return &writer;
    }
    return nullptr;
}

std::function<std::string(int32_t frame)> FrameFileKeys(const RunState& run) {
    // The extension is copied into the returned function, which therefore keeps no reference to
    // run.
    return [extension = std::string(FrameExtension(run))](int32_t frame) { return FrameName(frame, extension); };
}

AtlasModel MakeAtlasModel(const RunState& run, const AtlasLayout& layout) {
    AtlasModel model;
    const BoxList boxes(run);
    const LargestBox largest = FindLargestBox(run);
    double pivotX = layout.pivotX, pivotY = layout.pivotY;
    if (!layout.pivotGiven) {
        switch (layout.region.anchor) {
            case Anchor::Bottom: pivotX = 0.5, pivotY = 1.0; break;
            case Anchor::Center: pivotX = pivotY = 0.5; break;
            case Anchor::TopLeft: pivotX = pivotY = 0; break;
        }
    }
    model.frames.reserve(boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
        const FrameBox box = boxes[k];
        AtlasFrame frame;
        frame.key = layout.key(static_cast<int32_t>(k));
        frame.x = box.xStart;
        frame.y = box.yStart;
        frame.w = box.Width();
        frame.h = box.Height();
        FramePlacement place;
        if (k < layout.cells.size()) {
            // The cell it was trimmed from, with the margin around it.
            const FrameBox& cell = layout.cells[k];
            // For a cell 32 wide at x 64, a box starting at x 70 and a margin of 2, the source is
            // 36 wide and the box sits at 70 - 64 + 2 = 8 in it.
            const int64_t margin = layout.region.margin;
            place = {cell.Width() + 2 * margin, cell.Height() + 2 * margin, int64_t{box.xStart} - cell.xStart + margin,
                     int64_t{box.yStart} - cell.yStart + margin};
        } else {
            place = PlaceBox(layout.region, frame.w, frame.h, largest);
        }
        frame.sourceW = place.width;
        frame.sourceH = place.height;
        frame.spriteX = place.x;
        frame.spriteY = place.y;
        frame.trimmed = place.width != frame.w || place.height != frame.h;
        frame.pivotX = pivotX;
        frame.pivotY = pivotY;
        // A pivot of 0.5 on a shared width of 33 falls at 16.5, rounds to 17 and is stored as
        // 17/33. Frames trimmed from cells keep the fraction unrounded.
        if (layout.region.sameSize && k >= layout.cells.size()) {
            // One whole pixel of the shared size.
            frame.pivotX = std::round(pivotX * static_cast<double>(frame.sourceW)) / static_cast<double>(frame.sourceW);
            frame.pivotY = std::round(pivotY * static_cast<double>(frame.sourceH)) / static_cast<double>(frame.sourceH);
        }
        // Frames beyond the end of the labels keep animation -1.
        if (k < layout.labels.size()) {
            const FrameLabel& label = layout.labels[k];
            frame.animation = label.anim;
            frame.index = label.i;
            // The list grows to the highest animation seen: after labels 0 and 2 it has three
            // entries, the middle one empty until a label names it. The label must not be
            // negative, as it serves as an index.
            if (static_cast<size_t>(label.anim) >= model.animations.size()) {
                model.animations.resize(static_cast<size_t>(label.anim) + 1);
            }
            // Frames are added in box order; label.i is stored in the frame but does not sort this
            // list.
            model.animations[static_cast<size_t>(label.anim)].frames.push_back(static_cast<int32_t>(k));
        }
        model.frames.push_back(std::move(frame));
    }
    // Done after the loop, when the list has its final length, so that an entry without frames
    // gets a name too.
    for (size_t a = 0; a < model.animations.size(); ++a) {
        model.animations[a].name = AnimationName(layout.animationNames, static_cast<int32_t>(a));
        model.animations[a].fps = layout.fps;
    }
    // The frames left their page at its default of 0, which is this entry.
    model.pages.push_back({layout.image, run.SheetWidth(), run.SheetHeight()});
    return model;
}

namespace {

// The part of the model on one page: its frames, renumbered, on page 0, and
// the animations whose first frame is there, with their frames there.
AtlasModel PageOfModel(const AtlasModel& atlas, int32_t page) {
    AtlasModel part;
    part.pages.push_back(atlas.pages[static_cast<size_t>(page)]);
    // Maps a frame's index in the whole model to its index in the part, -1 for a frame on another
    // page. With frames on pages 0, 1, 0, the part for page 0 gets 0, -1, 1.
    std::vector<int32_t> renumbered(atlas.frames.size(), -1);
    for (size_t k = 0; k < atlas.frames.size(); ++k) {
        if (atlas.frames[k].page != page) continue;
        renumbered[k] = static_cast<int32_t>(part.frames.size());
        part.frames.push_back(atlas.frames[k]);
        part.frames.back().page = 0;
    }
    for (const AtlasAnimation& animation : atlas.animations) {
        // An animation without frames goes into no part; that test comes first because front()
        // needs an element.
        if (animation.frames.empty() || renumbered[static_cast<size_t>(animation.frames.front())] < 0) continue;
        AtlasAnimation kept{animation.name, {}, animation.fps};
        for (const int32_t frame : animation.frames)
            if (renumbered[static_cast<size_t>(frame)] >= 0)
                kept.frames.push_back(renumbered[static_cast<size_t>(frame)]);
        part.animations.push_back(std::move(kept));
    }
    return part;
}

// The file's name without its folders.
std::string LastName(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool WriteAtlas(RunState& run, const AtlasWriter& writer, const std::string& path, const AtlasModel& atlas) {
    // Each part has a single page, so the calls below do not split again.
    if (writer.onePage && atlas.pages.size() > 1) {
        std::vector<AtlasModel> parts;
        for (size_t page = 0; page < atlas.pages.size(); ++page)
            parts.push_back(PageOfModel(atlas, static_cast<int32_t>(page)));
        // The first part is changed in a copy, and parts is copied into pageParts before that copy
        // goes back, so the parts listed there have no related or pageParts of their own.
        AtlasModel first = parts.front();
        for (size_t other = 1; other < atlas.pages.size(); ++other)
            first.related.push_back(LastName(NumberedPath(path, static_cast<int32_t>(other))));
        first.pageParts = parts;
        parts.front() = std::move(first);
        // The &= below still makes the call after a failure, so the remaining pages are attempted
        // and one failure makes the result false.
        bool written = true;
        for (size_t page = 0; page < parts.size(); ++page)
            written &= WriteAtlas(run, writer, NumberedPath(path, static_cast<int32_t>(page)), parts[page]);
        return written;
    }
    // JSON holds text: a byte that is not UTF-8 becomes U+FFFD there.
    for (const AtlasPage& page : atlas.pages) {
        if (!IsUtf8(page.image) && run.Errors != nullptr) {
            Tell(run.Errors, "%s: the sheet's name is not UTF-8: the atlas shows U+FFFD in place of what is not\n",
                 PrintableName(page.image).c_str());
        }
    }
    return WriteOutputFile(run, "atlas", path, [&](ByteSink& sink) { return writer.write(atlas, sink); });
}
