#include "output/output.h"

// Not built yet.
uint32_t HexDec(unsigned int) { return 0; }
char GetASCII(int) { return '0'; }
std::string FrameFileName(int32_t) { return "./Frames/00000.bmp"; }
