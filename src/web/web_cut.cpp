// The page's front end over the core, compiled to WebAssembly: a small C API
// that the page's worker calls. Every answer is a JSON text, valid until the
// next call; the files it writes (the sheet, the frames, the atlases) are in
// the module's own memory file system, which the worker reads and empties.
//
//   zr_load(name, bytes, size)  the sheet, read by the readers: its size and
//                               the hash of its pixels, or the refusal
//   zr_cut(cut)                 the boxes of the cut that the text of a cut
//                               file describes, its edits applied
//   zr_export(cut, folder)      the frames, the atlas in every format and
//                               the packed sheet's pages when the cut asks,
//                               under folder, as the command line writes them
//   zr_formats()                the atlas formats (name and extension) and
//                               the frame formats
#include <emscripten/emscripten.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/output_plan.h"
#include "cli/sheet_atlases.h"
#include "core/background.h"
#include "core/box_list.h"
#include "core/cut_file.h"
#include "core/printable_name.h"
#include "core/progress.h"
#include "core/run_owners.h"
#include "core/run_state.h"
#include "detect/cut_edits.h"
#include "detect/grid_cut.h"
#include "detect/small_boxes.h"
#include "detect/stages.h"
#include "output/atlas_writer.h"
#include "output/frame_encoder.h"
#include "output/frame_keys.h"
#include "output/output.h"
#include "output/packed_sheet.h"
#include "sheet/sheet_loader.h"
#include "system/file_access.h"

namespace {

using Json = nlohmann::ordered_json;

// The loaded sheet, kept between cuts so that moving a slider cuts again
// without reading the sheet again.
struct Loaded {
    RunState run;
    std::string path;    // in the memory file system
    std::string name;    // as the user's file is named
    std::string pixels;  // PixelHash, once asked for
};
Loaded* loaded = nullptr;
std::string answer;

// The loaded sheet gone, its file and its pixels.
void ForgetSheet() {
    if (loaded == nullptr) return;
    std::remove(loaded->path.c_str());
    delete loaded;
    loaded = nullptr;
}

const char* Answer(const Json& value) {
    answer = value.dump();
    return answer.c_str();
}

const char* Refusal(const std::string& line) { return Answer({{"error", line}}); }

// Tells the page how far the cut has got: the worker posts it on.
class PageProgress final : public ProgressMeter {
public:
    void Report(ProgressStage stage, int64_t done, int64_t total) override {
        EM_ASM(
            {
                if (Module.onProgress) Module.onProgress($0, $1, $2);
            },
            static_cast<int>(stage), static_cast<double>(done), static_cast<double>(total));
    }
    void Clear() override {}
    void End() override {}
};
PageProgress progress;

FILE* Quiet() {
    static FILE* sink = std::fopen(kNullDevice, "w");
    return sink;
}

// The settings of the cut file as the command line takes them; "" or the
// command line's own usage error.
std::string ReadSettings(const CutFile& cut, CommandLine& options) {
    std::vector<std::string> words = {"ZazoveVur"};
    for (std::string& word : SettingWords(cut)) words.push_back(std::move(word));
    words.emplace_back("--");
    words.push_back(loaded->name);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(words.size()), argv.data());
    options = parsed.options;
    return parsed.error;
}

void ReleaseLists(RunState& run) {
    ReleaseBuffer(run.Palette, run.PaletteSize);
    ReleaseBuffer(run.PixelList, run.PixelListSize, run.PixelListLoc);
    ReleaseBuffer(run.SpritePos, run.SpritePosSize, run.SpritePosLoc);
    ReleaseBuffer(run.Order, run.OrderSize, run.OrderLoc);
    ReleaseBuffer(run.Coordinate, run.CoordinateSize, run.CoordinateLoc);
}

// The boxes of the cut in run.Coordinate, as the command line finds them for
// these options, then the edits; cells gets a trimmed grid's cells. Returns
// the edits left out.
std::vector<size_t> Cut(RunState& run, const CommandLine& options, const CutFile& cut, std::vector<FrameBox>& cells) {
    run.Console = Quiet();
    run.SpriteDistance = options.distance;
    run.Background = options.background;
    ChooseBackground(run);
    if (options.grid.Given()) {
        CutGrid(run, options.grid, &cells);
    } else {
        FindSpriteCoordinates(run);
        OrganiseCoordinatesOnX(run);
        FindSpritePositions(run);
        FuseSimilarSprites(run);
        PredictOrder(run);
        if (options.minSize >= 0) DropSmallBoxes(run, options.minSize);
    }
    if (cut.edits.empty()) return {};
    cells.clear();
    return ApplyCutEdits(run, cut.edits, Quiet());
}

// The cut file of the page, its settings read; "" or why not.
std::string ReadCut(const char* text, CutFile& cut, CommandLine& options) {
    if (loaded == nullptr) return "no sheet is loaded";
    if (std::string error = ParseCutFile(text, cut); !error.empty()) return "the cut file is refused: " + error;
    if (std::string error = ReadSettings(cut, options); !error.empty()) return error;
    if (options.isolate && !cut.edits.empty())
        return "--isolate parts the sprites that detection finds, and edited boxes are not all of them; give one or "
               "the other";
    return "";
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* zr_load(const char* name, const unsigned char* bytes, int size) {
    ForgetSheet();
    // Named in a refusal as the command line names a sheet.
    const std::string shown = PrintableName(name);
    mkdir("/sheet", 0755);
    loaded = new Loaded;
    loaded->name = name;
    loaded->path = std::string("/sheet/") + name;
    std::FILE* file = std::fopen(loaded->path.c_str(), "wb");
    const bool stored = file != nullptr && std::fwrite(bytes, 1, static_cast<size_t>(size), file) == size_t(size);
    const bool closed = file == nullptr || std::fclose(file) == 0;
    if (!stored || !closed) {
        ForgetSheet();
        return Refusal(shown + ": the sheet could not be kept in the page");
    }
    RunState& run = loaded->run;
    run.FileName = loaded->path;
    run.Progress = &progress;
    std::string error;
    try {
        ReadOnlyFile sheet;
        std::string reason;
        if (!sheet.Open(run.FileName, reason)) {
            error = "the sprite sheet file could not be opened (" + reason + ")";
        } else {
            error = ReadSheet(run, sheet, SheetRefusals::CommandLine);
        }
    } catch (const std::exception&) {  // MemoryLost and std::bad_alloc
        error = kMemoryLostText;
    }
    if (!error.empty()) {
        ForgetSheet();
        return Refusal(shown + ": " + error);
    }
    return Answer({{"width", run.SheetWidth()},
                   {"height", run.SheetHeight()},
                   {"format", std::string(run.SheetKind)},
                   {"alpha", run.SheetAlpha}});
}

// The hash of the loaded sheet's pixels (PixelHash), worked out when the
// page first needs it for a cut file: loading a sheet does not wait on it.
EMSCRIPTEN_KEEPALIVE const char* zr_pixels() {
    if (loaded == nullptr) return Refusal("no sheet is loaded");
    if (loaded->pixels.empty()) loaded->pixels = PixelHash(loaded->run);
    return Answer({{"pixels", loaded->pixels}});
}

// The loaded sheet's pixels as red, green, blue and alpha bytes, for the
// page to draw: width x height of them, the pixel at (x + col * step,
// y + row * step) each, so that a zoomed-out view takes one of step x step.
// A block the page frees with zr_free; null when the area leaves the sheet.
EMSCRIPTEN_KEEPALIVE unsigned char* zr_rgba(int x, int y, int width, int height, int step) {
    if (loaded == nullptr || step < 1 || x < 0 || y < 0 || width < 1 || height < 1) return nullptr;
    const RunState& run = loaded->run;
    if (x + int64_t{width - 1} * step >= run.SheetWidth() || y + int64_t{height - 1} * step >= run.SheetHeight())
        return nullptr;
    auto* out = static_cast<unsigned char*>(std::malloc(size_t(width) * size_t(height) * 4));
    if (out == nullptr) return nullptr;
    for (int row = 0; row < height; ++row) {
        const auto* in = reinterpret_cast<const unsigned char*>(run.Bitmap) +
                         (y + int64_t{row} * step) * run.BitmapLine + int64_t{4} * x;
        unsigned char* to = out + size_t(row) * size_t(width) * 4;
        for (int col = 0; col < width; ++col, in += 4 * step, to += 4) {
            // Bitmap holds 255 - alpha, blue, green, red.
            to[0] = in[3];
            to[1] = in[2];
            to[2] = in[1];
            to[3] = static_cast<unsigned char>(255 - in[0]);
        }
    }
    return out;
}

EMSCRIPTEN_KEEPALIVE void zr_free(void* block) { std::free(block); }

EMSCRIPTEN_KEEPALIVE const char* zr_cut(const char* text) {
    CutFile cut;
    CommandLine options;
    if (std::string error = ReadCut(text, cut, options); !error.empty()) return Refusal(error);
    RunState& run = loaded->run;
    try {
        ReleaseLists(run);
        std::vector<FrameBox> cells;
        const std::vector<size_t> left = Cut(run, options, cut, cells);
        Json boxes = Json::array();
        for (const FrameBox box : BoxList(run)) boxes.push_back({box.xStart, box.yStart, box.xEnd, box.yEnd});
        ReleaseLists(run);
        return Answer({{"boxes", boxes}, {"left", left}});
    } catch (const std::exception&) {
        ReleaseLists(run);
        return Refusal(PrintableName(loaded->name) + ": " + kMemoryLostText);
    }
}

// A cut file that the user opened, named name, for the loaded sheet: the
// command line's refusal of it, or whether it was made on these pixels (and
// if not, the note that says so).
EMSCRIPTEN_KEEPALIVE const char* zr_check(const char* text, const char* name) {
    if (loaded == nullptr) return Refusal("choose the sheet before its cut file");
    const std::string shown = PrintableName(name);
    CutFile cut;
    if (std::string error = ParseCutFile(text, cut); !error.empty())
        return Refusal("the cut file \"" + shown + "\" is refused: " + error);
    const std::string sheet = PrintableName(loaded->name);
    if (std::string error = CutSheetSizeError(cut, loaded->run, shown); !error.empty())
        return Refusal(sheet + ": " + error);
    if (loaded->pixels.empty()) loaded->pixels = PixelHash(loaded->run);
    if (cut.pixels == loaded->pixels) return Answer({{"pixels", loaded->pixels}});
    return Answer({{"pixels", loaded->pixels}, {"note", sheet + ": " + CutPixelsNote(shown)}});
}

EMSCRIPTEN_KEEPALIVE const char* zr_export(const char* text, const char* folder) {
    CutFile cut;
    CommandLine options;
    if (std::string error = ReadCut(text, cut, options); !error.empty()) return Refusal(error);
    // A run of its own from the sheet's file, as the command line's: the
    // loaded pixels stay as they are for the next cut.
    RunState run;
    run.Console = Quiet();
    run.FileName = loaded->path;
    run.Progress = &progress;
    Json files = Json::array();
    Json pages = Json::array();
    try {
        ReadOnlyFile sheet;
        std::string reason;
        if (!sheet.Open(run.FileName, reason) || !ReadSheet(run, sheet, SheetRefusals::CommandLine).empty())
            return Refusal(PrintableName(loaded->name) + ": the sheet could not be read again");
        for (const FrameFormat& format : FrameFormats())
            if (format.name == options.frameFormat) run.SheetKind = format.name;
        RunOwners owners;
        if (options.isolate) run.Owners = &owners;
        std::vector<FrameBox> cells;
        Cut(run, options, cut, cells);
        if (options.transparent) ClearBackground(run);
        const std::string shown = PrintableName(loaded->name);
        // With --pack, the pages planned before anything is written, as the
        // command line plans them, beside the atlases as in the folder the
        // command line runs in.
        const bool packing = !options.pack.empty();
        PackRequest pack;
        PackedSheet packed;
        if (packing) {
            const std::string sheetThere = std::string(folder) + "/" + loaded->name;
            pack = PackRequestOf(options, std::string(folder) + "/" + NamedFile(options.pack, SheetStem(loaded->name)));
            if (std::string error = PlanPackedSheet(run, pack, packed); !error.empty())
                return Refusal(PackFitError(loaded->name, error));
            // As the command line refuses a page that would replace the sheet.
            for (const std::string& page : packed.pagePaths)
                if (page == sheetThere)
                    return Refusal("\"" + PrintableName(loaded->name) + "\" would be written over a sheet");
        }
        FrameOutput frames;
        frames.folder = std::string(folder) + "/Frames";
        frames.region = options.region;
        WriteFrames(run, frames);
        const bool pagesWritten = !packing || WritePackedPages(run, pack, packed);
        run.Owners = nullptr;
        if (run.FrameFailed) return Refusal(shown + ": the frames could not be written");
        if (!pagesWritten) return Refusal(shown + ": the pages of the packed sheet could not be written");
        const std::string stem = loaded->name.substr(0, loaded->name.rfind('.'));
        // The atlases as the command line writes them for one sheet.
        FrameKeyRule naming;
        naming.frameNames = options.frameNames;
        naming.sheetStem = stem;
        naming.animationsByRows = options.animationsByRows;
        naming.animationNames = options.animationNames;
        const std::vector<FrameLabel> labels = LabelFrames(run, options.animationsByRows);
        std::vector<std::string> keys;
        if (std::string error = KeyFrames(run, naming, labels, keys); !error.empty()) return Refusal(error);
        AtlasLayout layout;
        layout.region = options.region;
        layout.cells = cells;
        layout.key = [&keys](int32_t frame) { return keys[static_cast<size_t>(frame)]; };
        if (options.animationsByRows) layout.labels = labels;
        layout.animationNames = options.animationNames;
        layout.fps = options.fps;
        layout.pivotGiven = options.pivotGiven;
        layout.pivotX = options.pivotX;
        layout.pivotY = options.pivotY;
        AtlasModel model = MakeAtlasModel(run, layout);
        // Every format, each beside the sheet; of two formats of one
        // extension, the later one's name goes in too.
        std::vector<SheetJob::Atlas> atlases;
        std::vector<std::string_view> extensions;
        for (const AtlasWriter& writer : AtlasWriters()) {
            const bool seen = std::find(extensions.begin(), extensions.end(), writer.extension) != extensions.end();
            extensions.push_back(writer.extension);
            const std::string name = seen ? stem + "." + std::string(writer.name) : stem;
            atlases.push_back({std::string(folder) + "/" + name + std::string(writer.extension),
                               std::string(writer.name), loaded->name});
        }
        const std::vector<size_t> failed = WriteSheetAtlases(run, model, atlases, packing ? &packed : nullptr);
        if (!failed.empty())
            return Refusal(shown + ": the " + atlases[failed.front()].format + " atlas could not be written");
        for (const SheetJob::Atlas& atlas : atlases) files.push_back({{"path", atlas.file}, {"format", atlas.format}});
        for (const std::string& page : packed.pagePaths) pages.push_back(page);
    } catch (const std::exception&) {
        return Refusal(PrintableName(loaded->name) + ": " + kMemoryLostText);
    }
    return Answer({{"atlases", files}, {"frames", std::string(folder) + "/Frames"}, {"pages", pages}});
}

EMSCRIPTEN_KEEPALIVE const char* zr_formats() {
    Json atlases = Json::array();
    for (const AtlasWriter& writer : AtlasWriters())
        atlases.push_back({{"name", writer.name}, {"extension", writer.extension}});
    Json frames = Json::array();
    for (const FrameFormat& format : FrameFormats())
        if (std::find(frames.begin(), frames.end(), format.name) == frames.end()) frames.push_back(format.name);
    return Answer({{"atlas", atlases}, {"frame", frames}});
}

}  // extern "C"
