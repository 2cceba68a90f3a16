// Until the PNG reader is built, a PNG sheet is refused.
#include "png_sheet.h"

std::string ReadPngSheet(RunState&, int) { return "PNG sheets cannot be read yet"; }
