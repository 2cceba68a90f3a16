// The atlas formats, one line each. The first is the default: the format of
// an atlas whose file extension no format claims.
#include "output/atlas_writer.h"

namespace {

constexpr AtlasWriter kAtlasWriters[] = {
    {"json-hash", ".json", "JSON hash: one entry per frame, keyed by its file name", WriteJsonHashAtlas, true},
};

}  // namespace

std::span<const AtlasWriter> AtlasWriters() { return kAtlasWriters; }
