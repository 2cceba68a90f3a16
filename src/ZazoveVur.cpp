// Zuvavo Raw: cuts a sprite sheet, a BMP or PNG file, into one image file per
// sprite, each frame in the sheet's own format. From the command line it
// can also write an atlas of the boxes and a preview of the sheet with every
// box outlined and numbered.
//
// Three ways to run it. Without arguments at a terminal, it prompts for the
// sheet and the separation distance (on Windows, in the system's dialogs).
// Without arguments and with a script on standard input, each line of it
// answers one prompt. With a command line (`ZazoveVur [OPTIONS] SHEET...`),
// it cuts every sheet named, without prompts.
//
// The run, from start to end: the banner, the sheet, the separation distance,
// the five detection stages, the report and the outputs, then, after
// prompts, the final prompt. Standard output carries the transcript and
// nothing else; prompts and messages go to standard error. The exit status
// is 0 after a complete run in which everything was written, 1 otherwise,
// and 2 for a usage error on the command line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/command_line.h"
#include "cli/output_plan.h"
#include "cli/progress_line.h"
#include "cli/sheet_atlases.h"
#include "core/background.h"
#include "core/cut_file.h"
#include "core/memory_gate.h"
#include "core/printable_name.h"
#include "core/run_owners.h"
#include "core/run_state.h"
#include "core/tell.h"
#include "core/version.h"
#include "core/work_buffer.h"
#include "detect/cut_edits.h"
#include "detect/grid_cut.h"
#include "detect/small_boxes.h"
#include "detect/stages.h"
#include "dialog/distance_dialog.h"
#include "dialog/sheet_request.h"
#include "output/atlas_writer.h"
#include "output/frame_encoder.h"
#include "output/frame_keys.h"
#include "output/output.h"
#include "output/packed_sheet.h"
#include "output/preview_writer.h"
#include "platform/final_prompt.h"
#include "platform/message_box.h"
#include "platform/open_file_request.h"
#include "platform/program_entry.h"
#include "sheet/sheet_loader.h"
#include "system/console_watch.h"
#include "system/file_access.h"
#include "system/terminal_line.h"
#include "system/threads.h"

namespace {

// Tells on standard error that the transcript was lost, when error says so
// (FlushConsole's result). Returns whether it was.
bool ReportLostConsole(int error) {
    if (error == 0) return false;
    Tell(stderr, "%s\n", ConsoleLostLine(error).c_str());
    return true;
}

// Loads run.FileName into Bitmap. Returns "" or the error line's text;
// openReason gets the system's reason when the file cannot be opened. The
// sheet is closed when loading ends, however it ends.
std::string LoadChosenSheet(RunState& run, std::string& openReason) {
    ReadOnlyFile BitmapFile;
    if (!BitmapFile.Open(run.FileName, openReason)) return "the sprite sheet file could not be opened";
    return ReadSheet(run, BitmapFile);
}

// The same for a sheet of the command line, which may be standard input
// ("-"), and whose refusals say what a sheet that is no file is.
std::string LoadJobSheet(RunState& run, std::string& openReason) {
    ReadOnlyFile sheet;
    if (run.FileName != kStandardInputSheet) {
        if (!sheet.Open(run.FileName, openReason)) return "the sprite sheet file could not be opened";
    } else if (StandardInputIsTerminal()) {
        return "the sprite sheet cannot be read from a terminal: pipe it in or name its file";
    } else if (!sheet.OpenStandardInput(kPipedSheetLimit, openReason)) {
        return "the sprite sheet could not be read from standard input";
    }
    return ReadSheet(run, sheet, SheetRefusals::CommandLine);
}

// How the boxes of one sheet are found: by default, the five stages alone.
struct CutOptions {
    GridLayout grid;           // given: the cells instead of the stages
    int32_t minSize = -1;      // -1: no box is dropped
    bool transparent = false;  // the background cleared before the outputs
    // The cut file of --cut, whose edits are applied to the boxes found;
    // null for none. shownName is the sheet's name in what is told of them.
    const CutFile* cutFile = nullptr;
    std::string shownName;
};

// A box as the cut file writes it. Built by appending: GCC 12 warns wrongly
// of overlapping copies in a chain of + on temporaries.
std::string BoxText(const FrameBox& box) {
    std::string text = "[";
    for (const int32_t edge : {box.xStart, box.yStart, box.xEnd, box.yEnd}) {
        if (text.size() > 1) text += ", ";
        text += std::to_string(edge);
    }
    text += ']';
    return text;
}

// Applies the edits of the cut file to the boxes of the run, and tells on
// standard error each edit that names a box this cut does not find.
void ApplyEditsOfCutFile(RunState& run, const CutOptions& cut) {
    if (cut.cutFile == nullptr || cut.cutFile->edits.empty()) return;
    FILE* quiet = std::fopen(kNullDevice, "w");
    const std::vector<size_t> left = ApplyCutEdits(run, cut.cutFile->edits, quiet != nullptr ? quiet : run.Console);
    if (quiet != nullptr) std::fclose(quiet);
    static constexpr const char* kKinds[] = {"delete", "merge", "add", "split"};
    for (const size_t i : left) {
        const CutEdit& edit = cut.cutFile->edits[i];
        std::string boxes;
        for (const FrameBox& box : edit.boxes) {
            if (!boxes.empty()) boxes += ' ';
            boxes += BoxText(box);
        }
        Tell(run.Errors,
             "%s: edit %s of the cut file (%s %s) names a box that this cut does not find; it is left out\n",
             cut.shownName.c_str(), std::to_string(i + 1).c_str(), kKinds[static_cast<int>(edit.kind)], boxes.c_str());
    }
}

// What is written from the boxes of one sheet.
struct SheetOutputs {
    FrameOutput frames;
    bool writeFrames = true;
    bool isolate = false;  // each frame holds its own sprite alone
    std::vector<SheetJob::Atlas> atlases;
    std::string preview;  // empty: none
    bool previewMask = false;
    PackRequest pack;  // pack.path empty: no packed sheet
    // The sheet's plan and the run's files claimed as sheets are cut: the
    // further pages of the packed sheet claim theirs (none when null).
    const SheetJob* job = nullptr;
    FurtherOutputs* further = nullptr;
    // How the frames are named and grouped (output/frame_keys.h).
    FrameKeyRule naming;
    int32_t fps = 10;
    bool pivotGiven = false;
    double pivotX = 0.5, pivotY = 1.0;
};

// How one sheet of a command-line run ended.
enum class SheetEnd { Cut, Failed, Usage };

// From the distance line to " -> Complete": the detection stages (or the
// grid's cells), the report and the outputs of the loaded sheet. Returns
// Failed when an output failed, Usage (nothing written) when frames would
// share a name or a named frame would replace a file of the run, or when a
// frame is too large for a page of the packed sheet.
SheetEnd CutLoadedSheet(RunState& run, const SheetOutputs& outputs, const CutOptions& cut = {}) {
    ChooseBackground(run);
    std::vector<FrameBox> cells;  // with --trim, each frame's cell
    // With --isolate the stages record which box each run of the scan goes
    // into, for the frames to clear the runs of other boxes.
    RunOwners owners;
    if (cut.grid.Given()) {
        const GridCount count = CutGrid(run, cut.grid, &cells);
        // Edited boxes are no longer the grid's cells.
        if (cut.cutFile != nullptr && !cut.cutFile->edits.empty()) cells.clear();
        ApplyEditsOfCutFile(run, cut);
        ReportGridCells(run, cut.grid, count);
    } else {
        std::fprintf(run.Console, " -> Sprite Distance is set to %X\n", static_cast<unsigned>(run.SpriteDistance));
        if (outputs.isolate && (outputs.writeFrames || !outputs.pack.path.empty())) run.Owners = &owners;
        FindSpriteCoordinates(run);
        OrganiseCoordinatesOnX(run);
        FindSpritePositions(run);
        FuseSimilarSprites(run);
        PredictOrder(run);
        const int32_t dropped = cut.minSize >= 0 ? DropSmallBoxes(run, cut.minSize) : 0;
        ApplyEditsOfCutFile(run, cut);
        ReportSprites(run);
        if (cut.minSize >= 0) ReportDroppedBoxes(run, dropped, cut.minSize);
    }
    // The names are settled before anything is written.
    const std::vector<FrameLabel> labels = LabelFrames(run, outputs.naming.animationsByRows);
    std::vector<std::string> keys;
    std::string error = KeyFrames(run, outputs.naming, labels, keys);
    FrameOutput frames = outputs.frames;
    if (error.empty() && outputs.naming.nameFiles && outputs.writeFrames) {
        const std::string extension(FrameExtension(run));
        frames.names.reserve(keys.size());
        for (const std::string& key : keys) frames.names.push_back(key + extension);
        std::vector<std::string> files = {run.FileName, outputs.preview, outputs.pack.path};
        for (const SheetJob::Atlas& atlas : outputs.atlases) files.push_back(atlas.file);
        for (const std::string& file : files) {
            if (!file.empty() && file != kStandardInputSheet && StandsAmongFrames(file, frames.folder, frames.names))
                error = "\"" + file + "\" would be written over by a frame that --frame-names names so";
        }
    }
    if (!error.empty()) {
        std::fputs(" Error: the frames cannot take the names asked for\n", run.Console);
        Tell(run.Errors, "%s\n%s\nTry 'ZazoveVur --help' for more.\n", PrintableName(error).c_str(), kUsageLine);
        ReleaseBuffer(run.Coordinate, run.CoordinateSize, run.CoordinateLoc);
        ReleaseBuffer(run.Bitmap, run.BitmapSize, run.BitmapLoc);
        return SheetEnd::Usage;
    }
    // The frames, the atlas and the preview read Bitmap as it is from here.
    if (cut.transparent) ClearBackground(run);
    const bool packing = !outputs.pack.path.empty();
    PackedSheet packed;
    if (packing) {
        if (const std::string packError = PlanPackedSheet(run, outputs.pack, packed); !packError.empty()) {
            std::fputs(" Error: the frames do not fit the pages of the packed sheet\n", run.Console);
            Tell(run.Errors, "%s\n%s\nTry 'ZazoveVur --help' for more.\n",
                 PackFitError(run.FileName, packError).c_str(), kUsageLine);
            ReleaseBuffer(run.Coordinate, run.CoordinateSize, run.CoordinateLoc);
            ReleaseBuffer(run.Bitmap, run.BitmapSize, run.BitmapLoc);
            return SheetEnd::Usage;
        }
        // The further pages, and the atlases of one page each that describe
        // them, are named only now: none may replace another file.
        std::string claimError;
        if (outputs.job != nullptr && outputs.further != nullptr) {
            const std::vector<std::string> further = FurtherPackFiles(*outputs.job, packed.pagePaths.size());
            for (const std::string& file : further) {
                if (frames.names.empty() || !StandsAmongFrames(file, frames.folder, frames.names)) continue;
                claimError = "\"" + file + "\" would be written over by a frame that --frame-names names so";
                break;
            }
            if (claimError.empty()) claimError = outputs.further->Claim(*outputs.job, further);
        }
        if (!claimError.empty()) {
            std::fputs(" Error: a further page of the packed sheet would be written over another file\n", run.Console);
            Tell(run.Errors, "%s\n%s\nTry 'ZazoveVur --help' for more.\n", PrintableName(claimError).c_str(),
                 kUsageLine);
            ReleaseBuffer(run.Coordinate, run.CoordinateSize, run.CoordinateLoc);
            ReleaseBuffer(run.Bitmap, run.BitmapSize, run.BitmapLoc);
            return SheetEnd::Usage;
        }
    }
    if (outputs.writeFrames) WriteFrames(run, frames);
    bool written = !run.FrameFailed;
    // An atlas is of no use without the pages it names: when one of them
    // could not be written, the atlases are not written either (those there
    // before stay as they were).
    const bool pagesWritten = !packing || WritePackedPages(run, outputs.pack, packed);
    written &= pagesWritten;
    run.Owners = nullptr;
    if (!outputs.atlases.empty() && !pagesWritten) {
        for (const SheetJob::Atlas& atlas : outputs.atlases) {
            std::fprintf(run.Console, " -> Not writing the atlas \"%s\": a page of the packed sheet was not written\n",
                         PrintableName(atlas.file).c_str());
        }
        Tell(run.Errors, "%s: the atlases are not written, as a page of its packed sheet could not be written\n",
             PrintableName(run.FileName).c_str());
    }
    if (!outputs.atlases.empty() && pagesWritten) {
        AtlasLayout layout;
        layout.region = outputs.frames.region;
        layout.cells = cells;
        layout.key = [&keys](int32_t frame) { return keys[static_cast<size_t>(frame)]; };
        if (outputs.naming.animationsByRows) layout.labels = labels;
        layout.animationNames = outputs.naming.animationNames;
        layout.fps = outputs.fps;
        layout.pivotGiven = outputs.pivotGiven;
        layout.pivotX = outputs.pivotX;
        layout.pivotY = outputs.pivotY;
        AtlasModel model = MakeAtlasModel(run, layout);
        written &= WriteSheetAtlases(run, model, outputs.atlases, packing ? &packed : nullptr).empty();
    }
    if (!outputs.preview.empty()) written &= WritePreview(run, outputs.preview, outputs.previewMask);

    ReleaseBuffer(run.Coordinate, run.CoordinateSize, run.CoordinateLoc);
    ReleaseBuffer(run.Bitmap, run.BitmapSize, run.BitmapLoc);
    std::fputs(" -> Complete\n", run.Console);
    return written ? SheetEnd::Cut : SheetEnd::Failed;
}

// The extensions that the frames of the sheet at path get: those of the
// frame format that its reader gives, or any frame format's when no reader
// takes it now.
std::vector<std::string> SheetFrameExtensions(const std::string& path) {
    const std::string_view format = SheetFrameFormat(path);
    return format.empty() ? AnyFrameExtension(path) : FrameExtensionsNamed(format);
}
// While it lives, the stages of run report to the progress line, when that
// is drawn (standard error is a terminal).
class ProgressWatch {
public:
    ProgressWatch(RunState& run, ProgressLine& line) : run_(run) {
        if (line.Draws()) run.Progress = &line;
    }
    ~ProgressWatch() { run_.Progress = nullptr; }
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

private:
    RunState& run_;
};

// The run with prompts, up to the final prompt. Returns the exit status.
int CutSheet(RunState& run) {
    std::printf("Zuvavo Raw V:%s - by Dorovuzav\n\n", kVersion);
    std::fputs(" Bitmap:  ", stdout);
    std::fflush(stdout);

    OpenFileRequest ofn{};
    SetOFN(ofn, run.FileName, "Please select a sprite sheet (bitmap)", kSheetFilter, "bmp");
    GetOpenFileName(ofn);
    if (run.FileName.empty()) {
        std::fputs("\"<NULL>\"\n Error: No bitmap file was selected\n", stdout);
        return 1;
    }
    // A control byte in the name would drive the terminal.
    const std::string shownName = PrintableName(run.FileName);
    std::printf("\"%s\"\n", shownName.c_str());
    if (StandsAsAFrame(run.FileName, FrameOutput{}.folder, SheetFrameExtensions(run.FileName))) {
        std::puts(
            " Error: the sprite sheet stands in the Frames folder under a frame's name, and a frame would replace it");
        return 1;
    }
    // The progress line is drawn below the transcript and gone before its
    // next line; on a terminal the frames' lines show them. Its time leaves
    // out the dialog's.
    const bool framesShown = TerminalColumns(stdout) > 0;
    std::string openReason;
    std::string error;
    {
        ProgressLine loading(stderr, "", framesShown);
        const ProgressWatch watch(run, loading);
        error = LoadChosenSheet(run, openReason);
    }
    if (!error.empty()) {
        std::printf(" Error: %s\n", error.c_str());
        if (!openReason.empty())
            Tell(run.Errors, "%s: %s (%s)\n", shownName.c_str(), error.c_str(), openReason.c_str());
        return 1;
    }
    std::fflush(stdout);
    ShowSpriteDistDialog(run);
    ProgressLine cutting(stderr, "", framesShown);
    const ProgressWatch watch(run, cutting);
    return CutLoadedSheet(run, {}) == SheetEnd::Cut ? 0 : 1;
}

// The usage error of a grid with no whole cell inside the sheet, or "".
std::string GridFitError(const CommandLine& options, const RunState& run, const std::string& shownName) {
    if (!options.grid.Given() || options.grid.Fits(run.SheetWidth(), run.SheetHeight())) return "";
    std::string error = "--grid \"" + options.gridText + "\"";
    if (!options.offsetText.empty()) error += " at --offset \"" + options.offsetText + "\"";
    return error + " is larger than the " + std::to_string(run.SheetWidth()) + " x " +
           std::to_string(run.SheetHeight()) + " pixels of \"" + shownName + "\"";
}

// One sheet of a command-line run: the transcript of a run with prompts,
// less the prompts. Every failure also goes to standard error: a refused
// sheet or a failed output (Failed), or a grid larger than the sheet
// (Usage, found before anything of the sheet is written).
SheetEnd CutSheetJob(const CommandLine& options, const SheetJob& job, FILE* console, FILE* errors, int32_t threads,
                     bool progressShown, const CutFile* cutFile, FurtherOutputs* further, MemoryGate* memory) {
    RunState run;
    run.Console = console;
    run.Errors = errors;
    run.jobs = threads;
    run.Memory = memory;
    run.FileName = job.sheet;
    run.SpriteDistance = options.distance;
    run.Background = options.background;
    run.PixelBudget = options.maxPixels;
    // The frames' lines show on a terminal unless -q.
    ProgressLine progress(stderr, SheetFileName(job.sheet), console == stdout && TerminalColumns(stdout) > 0);
    std::optional<ProgressWatch> watch;
    if (progressShown) watch.emplace(run, progress);
    try {
        const std::string shownName = PrintableName(job.sheet);
        std::fprintf(console, " Bitmap:  \"%s\"\n", shownName.c_str());
        std::string openReason;
        if (const std::string error = LoadJobSheet(run, openReason); !error.empty()) {
            std::fprintf(console, " Error: %s\n", error.c_str());
            if (openReason.empty()) {
                Tell(errors, "%s: %s\n", shownName.c_str(), error.c_str());
            } else {
                Tell(errors, "%s: %s (%s)\n", shownName.c_str(), error.c_str(), openReason.c_str());
            }
            return SheetEnd::Failed;
        }
        if (cutFile != nullptr) {
            const std::string shownCut = PrintableName(options.cutFile);
            if (const std::string error = CutSheetSizeError(*cutFile, run, shownCut); !error.empty()) {
                std::fputs(" Error: the cut file is of a sheet of another size\n", console);
                Tell(errors, "%s: %s\n", shownName.c_str(), error.c_str());
                return SheetEnd::Failed;
            }
            if (cutFile->pixels != PixelHash(run))
                Tell(errors, "%s: %s\n", shownName.c_str(), CutPixelsNote(shownCut).c_str());
        }
        if (const std::string error = GridFitError(options, run, shownName); !error.empty()) {
            std::fputs(" Error: the grid's cells do not fit the sheet\n", console);
            Tell(errors, "%s\n%s\nTry 'ZazoveVur --help' for more.\n", error.c_str(), kUsageLine);
            return SheetEnd::Usage;
        }
        // The frame format named on the command line instead of the sheet's
        // own: the name as the list of frame formats holds it.
        for (const FrameFormat& format : FrameFormats())
            if (format.name == options.frameFormat) run.SheetKind = format.name;
        SheetOutputs outputs;
        outputs.writeFrames = !job.frameFolder.empty();
        outputs.frames.folder = job.frameFolder;
        outputs.frames.region = options.region;
        outputs.isolate = options.isolate;
        outputs.frames.clean = options.clean;
        outputs.atlases = job.atlases;
        outputs.preview = job.preview;
        outputs.previewMask = options.previewMask;
        if (!job.pack.empty()) {
            outputs.pack = PackRequestOf(options, job.pack);
            outputs.job = &job;
            outputs.further = further;
        }
        outputs.naming.frameNames = options.frameNames;
        outputs.naming.nameFiles = options.nameFiles;
        outputs.naming.batch = options.sheets.size() > 1;
        outputs.naming.sheetStem = SheetStem(job.sheet);
        outputs.naming.animationsByRows = options.animationsByRows;
        outputs.naming.animationNames = options.animationNames;
        outputs.fps = options.fps;
        outputs.pivotGiven = options.pivotGiven;
        outputs.pivotX = options.pivotX;
        outputs.pivotY = options.pivotY;
        CutOptions cut;
        cut.grid = options.grid;
        cut.minSize = options.minSize;
        cut.transparent = options.transparent;
        cut.cutFile = cutFile;
        cut.shownName = shownName;
        return CutLoadedSheet(run, outputs, cut);
    } catch (const std::exception&) {  // MemoryLost and std::bad_alloc
        Tell(errors, "%s: %s\n", PrintableName(job.sheet).c_str(), kMemoryLostText);
        return SheetEnd::Failed;
    }
}

// Reads the cut file of --cut into cut. Returns "" or the error line.
std::string ReadCutFile(const std::string& path, CutFile& cut) {
    const std::string shown = "the cut file \"" + PrintableName(path) + "\"";
    ReadOnlyFile file;
    std::string reason;
    FileKind kind{};
    int64_t size = 0;
    if (!file.Open(path, reason) || !file.Stat(kind, size, reason))
        return shown + " could not be opened (" + reason + ")";
    // A cut file is a few lines a box; a larger file is no cut file.
    constexpr int64_t kLargestCutFile = int64_t{64} << 20;
    if (kind != FileKind::Regular || size > kLargestCutFile) return shown + " is refused: it is no cut file";
    std::string text(static_cast<size_t>(size), '\0');
    size_t got = 0;
    if (!file.ReadAt(text.data(), text.size(), 0, got, reason)) return shown + " could not be read (" + reason + ")";
    text.resize(got);
    if (const std::string error = ParseCutFile(text, cut); !error.empty()) return shown + " is refused: " + error;
    return "";
}

// How many sheets of a batch each thread of the sheets may run ahead of
// the transcript: their transcripts wait in memory until printed.
constexpr int32_t kSheetsAheadPerThread = 2;

// The bytes of Bitmap that the sheets of a batch cut side by side may hold
// together: as much as one sheet of the default pixel budget.
constexpr int64_t kSheetsSideBySideBytes = 4 * kDefaultPixelBudget;

// The folder that holds the output at path.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? "." : slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// How many sheets of the batch are cut at once with `threads` jobs: one a
// job, as many as there are sheets; one at a time when a sheet writes into
// another's frames folder, whose claim and clean-up are a whole run's, or
// when a sheet is packed.
// Atlases and previews may share their folders.
int32_t SheetsAtOnce(const std::vector<SheetJob>& jobs, int32_t threads) {
    if (jobs.size() < 2 || threads < 2) return 1;
    // The further pages of a packed sheet are claimed in the order of the
    // sheets, against those of the sheets before it.
    for (const SheetJob& job : jobs)
        if (!job.pack.empty()) return 1;
    std::vector<std::string> frameFolders(jobs.size());
    std::set<std::string> taken;
    for (size_t k = 0; k < jobs.size(); ++k) {
        if (jobs[k].frameFolder.empty()) continue;
        frameFolders[k] = IdentityOf(jobs[k].frameFolder, true).canonical;
        if (!taken.insert(frameFolders[k]).second) return 1;
    }
    for (size_t k = 0; k < jobs.size(); ++k) {
        std::vector<const std::string*> files = {&jobs[k].preview, &jobs[k].pack};
        for (const SheetJob::Atlas& atlas : jobs[k].atlases) files.push_back(&atlas.file);
        for (const std::string* file : files) {
            if (file->empty()) continue;
            const std::string folder = IdentityOf(FolderOf(*file), true).canonical;
            if (folder != frameFolders[k] && taken.contains(folder)) return 1;
        }
    }
    return static_cast<int32_t>(std::min<size_t>(jobs.size(), static_cast<size_t>(threads)));
}

// The run of `ZazoveVur [OPTIONS] SHEET...`. Returns the exit status.
int RunCommandLine(int argc, char* argv[]) {
    ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    // With --cut, the cut file's settings are read as options before those
    // of the command line, which win over them.
    CutFile cutFile;
    const bool withCutFile =
        parsed.error.empty() && parsed.options.action == CommandLine::Action::Cut && !parsed.options.cutFile.empty();
    if (withCutFile) {
        if (const std::string error = ReadCutFile(parsed.options.cutFile, cutFile); !error.empty()) {
            Tell(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::vector<std::string> words = SettingWords(cutFile);
        std::vector<char*> withSettings = {argv[0]};
        for (std::string& word : words) withSettings.push_back(word.data());
        withSettings.insert(withSettings.end(), argv + 1, argv + argc);
        withSettings.push_back(nullptr);
        parsed = ParseCommandLine(static_cast<int>(withSettings.size() - 1), withSettings.data());
        if (parsed.error.empty() && parsed.options.isolate && !cutFile.edits.empty())
            parsed.error =
                "--isolate parts the sprites that detection finds, and the edits of --cut change them; give one or the "
                "other";
    }
    const CommandLine& options = parsed.options;
    std::vector<SheetJob> jobs;
    std::string error = parsed.error;
    if (error.empty() && options.action == CommandLine::Action::Cut)
        error = PlanSheets(options, jobs, SheetFrameExtensions);
    if (!error.empty()) {
        // The line may quote what was typed: shown as the names are.
        Tell(stderr, "%s\n%s\nTry 'ZazoveVur --help' for more.\n", PrintableName(error).c_str(), kUsageLine);
        return 2;
    }
    if (options.action == CommandLine::Action::Help) return std::fputs(HelpText().c_str(), stdout) < 0 ? 1 : 0;
    if (options.action == CommandLine::Action::Version) return std::fputs(VersionText().c_str(), stdout) < 0 ? 1 : 0;

    SetDurableWrites(options.sync);
    FILE* console = stdout;
    if (options.quiet) {
        console = std::fopen(kNullDevice, "w");
        if (console == nullptr) {
            Tell(stderr, "%s: %s\n", kNullDevice, std::strerror(errno));
            return 1;
        }
    }
    std::fprintf(console, "Zuvavo Raw V:%s - by Dorovuzav\n", kVersion);
    // A grid larger than one sheet leaves that sheet alone and the others
    // are still cut; the status is then 2, as for any usage error.
    bool allCut = true, usage = false;
    // The further pages of packed sheets, claimed as each sheet is cut.
    FurtherOutputs further(jobs, SheetFrameExtensions);
    const int32_t jobCount = options.jobs > 0 ? options.jobs : UsableProcessors();
    const auto tally = [&](SheetEnd end) {
        allCut &= end == SheetEnd::Cut;
        usage |= end == SheetEnd::Usage;
    };
    const int32_t sheetsAtOnce = SheetsAtOnce(jobs, jobCount);
    if (sheetsAtOnce <= 1) {
        for (const SheetJob& job : jobs) {
            std::fputs("\n", console);
            tally(CutSheetJob(options, job, console, stderr, jobCount, true, withCutFile ? &cutFile : nullptr, &further,
                              nullptr));
            std::fflush(console);
        }
    } else {
        // Sheets side by side, each on its share of the jobs: each sheet's
        // transcript and messages are held until the sheets before it are
        // printed, then printed whole, so that both read as a serial run's.
        const int32_t frameThreads = std::max(1, jobCount / sheetsAtOnce);
        const int64_t ahead = int64_t{kSheetsAheadPerThread} * sheetsAtOnce;
        struct HeldSheet {
            HeldOutput console, errors;
            SheetEnd end = SheetEnd::Cut;
        };
        std::vector<HeldSheet> held(static_cast<size_t>(ahead));
        // The sheets' pixels at once: no more than the default budget's
        // worth, the one sheet that a run may take by default.
        MemoryGate memory(kSheetsSideBySideBytes, jobCount, sheetsAtOnce);
        RunInOrder(
            static_cast<int64_t>(jobs.size()), sheetsAtOnce, ahead,
            [&](int64_t k, int32_t) {
                HeldSheet& sheet = held[static_cast<size_t>(k % ahead)];
                FILE* out = console;
                if (!options.quiet && sheet.console.Open()) out = sheet.console.Stream();
                FILE* errors = sheet.errors.Open() ? sheet.errors.Stream() : stderr;
                std::fputs("\n", out);
                sheet.end = CutSheetJob(options, jobs[static_cast<size_t>(k)], out, errors, frameThreads, false,
                                        withCutFile ? &cutFile : nullptr, nullptr, &memory);
            },
            [&](int64_t k) {
                HeldSheet& sheet = held[static_cast<size_t>(k % ahead)];
                sheet.console.PutOut(console);
                std::fflush(console);
                sheet.errors.PutOut(stderr);
                tally(sheet.end);
            });
    }
    const int failedStatus = usage ? 2 : 1;
    if (console != stdout) {
        std::fclose(console);
        return allCut ? 0 : failedStatus;
    }
    if (ReportLostConsole(FlushConsole(stdout))) return usage ? 2 : 1;
    return allCut ? 0 : failedStatus;
}

}  // namespace

int ZazoveVurMain(int argc, char** argv) {
    if (argc > 1) return RunCommandLine(argc, argv);
    int status = 1;
    bool memoryLost = false;
    {
        RunState run;
        run.Errors = stderr;
        run.jobs = UsableProcessors();
        try {
            status = CutSheet(run);
        } catch (const MemoryLost&) {
            memoryLost = true;
        } catch (const std::bad_alloc&) {
            memoryLost = true;
        }
    }  // every list is released here
    if (memoryLost) ShowMessageBox(kMemoryLostText, "Error");
    // Told before the final prompt, so that a user at the terminal sees it
    // while the program waits; the prompt's own line is checked after it.
    bool lost = ReportLostConsole(FlushConsole(stdout));
    FinalPrompt();
    if (!lost) lost = ReportLostConsole(FlushConsole(stdout));
    return lost ? 1 : status;
}
