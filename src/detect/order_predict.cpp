#include "detect/stages.h"

// Not built yet: prints its line and leaves the lists alone.
void PredictOrder(RunState& run) {
    std::fputs(" -> Predicting their ordern", run.Console);
}
