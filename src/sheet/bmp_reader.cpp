// The BMP reader's entry in the list of sheet readers (sheet_readers.cpp):
// a file that begins with "BM", read through GetBitmapInfo and LoadSheet.
#include "sheet/bmp_reader.h"

#include "format/bmp_format.h"

namespace {

bool IsBmp(const unsigned char* head, size_t size) {
    return size >= 2 && head[0] == kBmpSignature[0] && head[1] == kBmpSignature[1];
}

std::string ReadBmp(RunState& run, const ReadOnlyFile& file) {
    SheetHeader header;
    std::string reason = GetBitmapInfo(file, header, run.PixelBudget);
    if (reason.empty()) reason = LoadSheet(run, file, header);
    if (reason.empty()) return "";
    // A BMP is taken for 24-bit until its header says otherwise.
    const bool is24 = !header.depthRead || header.bitCount == 24;
    return (is24 ? "the sprite sheet is not a usable 24-bit bitmap (" : "the sprite sheet is not a usable bitmap (") +
           reason + ")";
}

}  // namespace

// What is not a regular file comes here too: GetBitmapInfo says what it is.
const SheetReader kBmpSheetReader{
    .name = "BMP", .IsMine = IsBmp, .Read = ReadBmp, .takesOtherFiles = true, .frameFormat = "bmp"};
