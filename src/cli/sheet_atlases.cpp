#include "cli/sheet_atlases.h"

#include "core/printable_name.h"

PackRequest PackRequestOf(const CommandLine& options, const std::string& path) {
    PackRequest request;
    request.path = path;
    request.settings = options.packSettings;
    request.trim = options.grid.trim;
    request.region = options.region;
    return request;
}

std::string PackFitError(const std::string& sheet, const std::string& error) {
    return PrintableName(sheet) + ": " + error + "; --max-size sets the pages' side";
}

std::vector<size_t> WriteSheetAtlases(RunState& run, AtlasModel& model, const std::vector<SheetJob::Atlas>& atlases,
                                      const PackedSheet* packed) {
    // The rectangles index the packed pages instead of the sheet.
    if (packed != nullptr) MoveOntoPackedSheet(model, *packed);
    std::vector<size_t> failed;
    for (size_t i = 0; i < atlases.size(); ++i) {
        const SheetJob::Atlas& atlas = atlases[i];
        // The command line takes only the names of listed formats.
        const AtlasWriter* writer = FindAtlasWriter(atlas.format);
        // Each image named from the atlas's own folder.
        if (packed != nullptr) {
            for (size_t page = 0; page < model.pages.size(); ++page)
                model.pages[page].image = PathFromFileFolder(atlas.file, packed->pagePaths[page]);
        } else {
            model.pages.front().image = atlas.image;
        }
        if (writer == nullptr || !WriteAtlas(run, *writer, atlas.file, model)) failed.push_back(i);
    }
    return failed;
}
