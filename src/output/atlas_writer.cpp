#include "output/atlas_writer.h"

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
        if (SameIgnoringCase(name.substr(dot), writer.extension)) return &writer;
    }
    return nullptr;
}

bool WriteAtlas(RunState& run, const AtlasWriter& writer, const std::string& path, const std::string& image,
                const FrameRegion& region, std::span<const FrameBox> cells) {
    // The keys are the names the frame files of this sheet get.
    const std::string extension(FrameExtension(run));
    const AtlasInput atlas{
        BoxList(run),
        [&extension](int32_t frame) { return FrameName(frame, extension); },
        region,
        FindLargestBox(run),
        image,
        run.SheetWidth(),
        run.SheetHeight(),
        cells,
    };
    // JSON holds text: a byte that is not UTF-8 becomes U+FFFD there.
    if (!IsUtf8(image) && run.Errors != nullptr) {
        Tell(run.Errors, "%s: the sheet's name is not UTF-8: the atlas shows U+FFFD in place of what is not\n",
             PrintableName(image).c_str());
    }
    return WriteOutputFile(run, "atlas", path, [&](ByteSink& sink) { return writer.write(atlas, sink); });
}
