// The packed sheet and the atlases of one sheet as the command line asks
// them: the run and the page write them through these, so that the two give
// the same files byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/output_plan.h"
#include "core/run_state.h"
#include "output/atlas_writer.h"
#include "output/packed_sheet.h"

// What --pack and its options ask for the packed sheet whose first page is
// path.
PackRequest PackRequestOf(const CommandLine& options, const std::string& path);

// The line that refuses the frames of the sheet named sheet, which do not
// fit the pages (error is PlanPackedSheet's).
std::string PackFitError(const std::string& sheet, const std::string& error);

// Writes every atlas from the model: with packed, its frames moved onto the
// packed pages, each page named from the atlas's own folder; without, the
// one image the sheet, as each atlas names it. Returns the indices of the
// atlases not written (their format listed nowhere, or the write failed);
// none when every one was.
std::vector<size_t> WriteSheetAtlases(RunState& run, AtlasModel& model, const std::vector<SheetJob::Atlas>& atlases,
                                      const PackedSheet* packed);
