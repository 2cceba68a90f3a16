#include "sheet_loader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "png_reader.h"
#include "sheet_read.h"

int OpenSheet(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

std::string ReadSheet(RunState& run, int file) {
    unsigned char magic[8] = {};
    struct stat st {};
    // A folder or a device is no image at all; it keeps the refusal of the
    // bitmap reader, which says what it is.
    const bool regular = fstat(file, &st) == 0 && S_ISREG(st.st_mode);
    const int64_t got = regular ? ReadSheetPrefix(file, magic, sizeof magic, 0) : 0;
    if (got < 0) return std::string("the sprite sheet cannot be read (") + std::strerror(errno) + ")";
    if (!regular || (got >= 2 && magic[0] == 'B' && magic[1] == 'M')) {
        SheetHeader header;
        std::string reason = GetBitmapInfo(file, header);
        if (reason.empty()) reason = LoadSheet(run, file, header);
        if (reason.empty()) return "";
        // A BMP is taken for 24-bit until its header says otherwise.
        const bool is24 = !header.depthRead || header.bitCount == 24;
        return (is24 ? "the sprite sheet is not a usable 24-bit bitmap (" : "the sprite sheet is not a usable bitmap (") +
               reason + ")";
    }
    if (got > 0 && HasPngSignature(magic, static_cast<size_t>(got))) {
        const std::string reason = ReadPngSheet(run, file);
        return reason.empty() ? "" : "the sprite sheet is not a usable PNG image (" + reason + ")";
    }
    return "the sprite sheet is neither a BMP nor a PNG image";
}
