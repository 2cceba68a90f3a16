#include "output/output.h"

// Not built yet.
void WriteFrames(RunState&) {}
