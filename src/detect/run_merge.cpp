#include "detect/stages.h"

// Not built yet: prints its line and leaves the lists alone.
void OrganiseCoordinatesOnX(RunState& run) {
    std::fputs(" -> Organising the co-ordinates on Xn", run.Console);
}
