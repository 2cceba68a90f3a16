// Where each sheet of a command-line run writes its outputs, planned from the
// options before anything is read or written.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "system/file_access.h"

// Where one sheet's outputs go.
struct SheetJob {
    std::string sheet;
    std::string frameFolder;  // empty with --no-frames
    // Each atlas: its file, its format's name, and the path of the sheet
    // (the image its rectangles index) from the atlas's own folder.
    struct Atlas {
        std::string file;
        std::string format;
        std::string image;
    };
    std::vector<Atlas> atlases;
    std::string preview;  // empty: none
    std::string pack;     // the packed sheet's first page; empty: none
};

// The extensions (".bmp") that the frames of a sheet may get: by default
// every frame format's; the run asks the sheet's first bytes.
using FrameExtensionsOf = std::function<std::vector<std::string>(const std::string& sheet)>;
std::vector<std::string> AnyFrameExtension(const std::string& sheet);

// The outputs of every sheet: with one sheet, the frames go into the output
// folder itself; with several, each into a folder of its own below it, named
// by the sheet's file name without its extension. Returns "" or the usage
// error of an output that would land on a sheet (spelt alike or not: the
// files are compared, see IdentityOf), on another output, or on a frame of
// the run (a name of the frame form of a sheet's extensions in its frames
// folder); of a sheet without a name where its name is needed; or of
// standard input named twice.
std::string PlanSheets(const CommandLine& options, std::vector<SheetJob>& jobs,
                       const FrameExtensionsOf& extensionsOf = AnyFrameExtension);

// Whether the file at path stands in folder (the two compared as files, see
// IdentityOf) under a name that a frame with one of the extensions takes:
// a frame written there would replace it.
bool StandsAsAFrame(const std::string& path, const std::string& folder, const std::vector<std::string>& extensions);

// The sheet that stands for standard input, and the name its outputs take
// ({name}, its folder in a batch, the image of its atlas).
inline constexpr char kStandardInputSheet[] = "-";
inline constexpr char kStandardInputName[] = "stdin";

// The sheet's file name without its folders; "stdin" for standard input.
std::string SheetFileName(const std::string& path);

// The path of target as seen from the folder that file stands in, with /
// between names: "../walk.png" for the atlas "out/walk.json" and the sheet
// "walk.png". Made from the names alone (a link is not followed); the
// current folder makes both whole first when one is. Standard input is
// "stdin".
std::string PathFromFileFolder(const std::string& file, const std::string& target);

// Whether one of the frames named names stands in folder at path: a frame
// written there would replace the file.
bool StandsAmongFrames(const std::string& path, const std::string& folder, const std::vector<std::string>& names);

// The sheet's file name without its folders and its extension; "stdin" for
// standard input.
std::string SheetStem(const std::string& path);

// The file name pattern with the sheet's name (SheetStem) put where it holds
// {name}.
std::string NamedFile(const std::string& pattern, const std::string& name);

// The files a sheet's packed sheet adds once its pages are counted: its
// pages after the first, FILE-1.png ..., and, for each atlas of a format
// that names one image, the atlas of each of those pages, FILE-1.json ....
std::vector<std::string> FurtherPackFiles(const SheetJob& job, size_t pages);

// The files of a run that are known only as its sheets are cut, held
// against the plan's sheets and outputs and against each other, so that
// none of them replaces an input or another output.
class FurtherOutputs {
public:
    FurtherOutputs(const std::vector<SheetJob>& jobs, FrameExtensionsOf extensionsOf);

    // Claims the further files of job, all or none. Returns "" or the usage
    // error of the first that would land on a sheet, on an output of the
    // plan or on one claimed before, or among the frames of a sheet.
    std::string Claim(const SheetJob& job, const std::vector<std::string>& files);

private:
    struct Claimed {
        std::string sheet, path;
        FileIdentity file;
    };
    const std::vector<SheetJob>& jobs_;
    FrameExtensionsOf extensionsOf_;
    std::vector<Claimed> claimed_;
};
