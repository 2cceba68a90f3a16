#include "detect/stages.h"

// Not built yet: prints its line and leaves the lists alone.
void FindSpritePositions(RunState& run) {
    std::fputs(" -> Finding Sprite Positionsn", run.Console);
}
