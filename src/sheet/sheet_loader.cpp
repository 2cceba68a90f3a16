#include "sheet/sheet_loader.h"

#include <string>

#include "sheet/png_reader.h"
#include "sheet/sheet_read.h"

std::string ReadSheet(RunState& run, const ReadOnlyFile& file) {
    unsigned char magic[8] = {};
    FileKind kind = FileKind::Other;
    int64_t size = 0;
    std::string systemReason;
    // A folder or a device is no image at all; it keeps the refusal of the
    // bitmap reader, which says what it is.
    const bool regular = file.Stat(kind, size, systemReason) && kind == FileKind::Regular;
    const int64_t got = regular ? ReadSheetPrefix(file, magic, sizeof magic, 0, systemReason) : 0;
    if (got < 0) return "the sprite sheet cannot be read (" + systemReason + ")";
    if (!regular || (got >= 2 && magic[0] == 'B' && magic[1] == 'M')) {
        SheetHeader header;
        std::string reason = GetBitmapInfo(file, header);
        if (reason.empty()) reason = LoadSheet(run, file, header);
        if (reason.empty()) return "";
        // A BMP is taken for 24-bit until its header says otherwise.
        const bool is24 = !header.depthRead || header.bitCount == 24;
        return (is24 ? "the sprite sheet is not a usable 24-bit bitmap ("
                     : "the sprite sheet is not a usable bitmap (") +
               reason + ")";
    }
    if (got > 0 && HasPngSignature(magic, static_cast<size_t>(got))) {
        const std::string reason = ReadPngSheet(run, file);
        return reason.empty() ? "" : "the sprite sheet is not a usable PNG image (" + reason + ")";
    }
    return "the sprite sheet is neither a BMP nor a PNG image";
}
