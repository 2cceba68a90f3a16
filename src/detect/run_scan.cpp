#include "detect/stages.h"

// Not built yet: prints its line and leaves the lists alone.
void FindSpriteCoordinates(RunState& run) {
    std::fputs(" -> Finding Sprite Co-ordinatesn", run.Console);
}
