#include "detect/stages.h"

// Not built yet: prints its line and leaves the lists alone.
void FuseSimilarSprites(RunState& run) {
    std::fputs(" -> Finding any final similar positioned sprites, and fusing if truen", run.Console);
}
