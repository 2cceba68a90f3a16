#include "output/atlas_writer.h"

#include <cmath>

#include "core/printable_name.h"
#include "core/tell.h"
#include "output/frame_encoder.h"
#include "output/output.h"
#include "output/output_file.h"

namespace {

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
        if (layout.region.sameSize && k >= layout.cells.size()) {
            // One whole pixel of the shared size.
            frame.pivotX = std::round(pivotX * static_cast<double>(frame.sourceW)) / static_cast<double>(frame.sourceW);
            frame.pivotY = std::round(pivotY * static_cast<double>(frame.sourceH)) / static_cast<double>(frame.sourceH);
        }
        if (k < layout.labels.size()) {
            const FrameLabel& label = layout.labels[k];
            frame.animation = label.anim;
            frame.index = label.i;
            if (static_cast<size_t>(label.anim) >= model.animations.size()) {
                model.animations.resize(static_cast<size_t>(label.anim) + 1);
            }
            model.animations[static_cast<size_t>(label.anim)].frames.push_back(static_cast<int32_t>(k));
        }
        model.frames.push_back(std::move(frame));
    }
    for (size_t a = 0; a < model.animations.size(); ++a) {
        model.animations[a].name = AnimationName(layout.animationNames, static_cast<int32_t>(a));
        model.animations[a].fps = layout.fps;
    }
    model.pages.push_back({layout.image, run.SheetWidth(), run.SheetHeight()});
    return model;
}

bool WriteAtlas(RunState& run, const AtlasWriter& writer, const std::string& path, const AtlasModel& atlas) {
    // JSON holds text: a byte that is not UTF-8 becomes U+FFFD there.
    for (const AtlasPage& page : atlas.pages) {
        if (!IsUtf8(page.image) && run.Errors != nullptr) {
            Tell(run.Errors, "%s: the sheet's name is not UTF-8: the atlas shows U+FFFD in place of what is not\n",
                 PrintableName(page.image).c_str());
        }
    }
    return WriteOutputFile(run, "atlas", path, [&](ByteSink& sink) { return writer.write(atlas, sink); });
}
