#include "output/output.h"

// Not built yet.
void ReportSprites(RunState&) {}
