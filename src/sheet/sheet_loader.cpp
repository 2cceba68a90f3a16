#include "sheet/sheet_loader.h"

#include <span>
#include <string>

#include "sheet/sheet_read.h"
#include "sheet/sheet_reader.h"

namespace {

// The refusal of a regular file that no reader takes, naming their formats:
// "the sprite sheet is neither a BMP nor a PNG image", and with more of them
// "... is not a BMP, PNG or PPM image".
std::string NoReaderTakes(std::span<const SheetReader* const> readers) {
    if (readers.size() == 2)
        return "the sprite sheet is neither a " + std::string(readers[0]->name) + " nor a " +
               std::string(readers[1]->name) + " image";
    std::string names;
    for (size_t i = 0; i < readers.size(); ++i) {
        if (i > 0) names += i + 1 < readers.size() ? ", " : " or ";
        names += readers[i]->name;
    }
    return "the sprite sheet is not a " + names + " image";
}

}  // namespace

std::string_view SheetFrameFormat(const std::string& path) {
    ReadOnlyFile file;
    std::string reason;
    FileKind kind = FileKind::Other;
    int64_t size = 0;
    if (!file.Open(path, reason) || !file.Stat(kind, size, reason) || kind != FileKind::Regular) return "";
    unsigned char head[kSheetHeadBytes] = {};
    const int64_t got = ReadSheetPrefix(file, head, sizeof head, 0, reason);
    if (got < 0) return "";
    for (const SheetReader* reader : SheetReaders())
        if (reader->IsMine(head, static_cast<size_t>(got))) return reader->frameFormat;
    return "";
}

std::string ReadSheet(RunState& run, const ReadOnlyFile& file, SheetRefusals words) {
    const std::span<const SheetReader* const> readers = SheetReaders();
    FileKind kind = FileKind::Other;
    int64_t size = 0;
    std::string systemReason;
    const bool known = file.Stat(kind, size, systemReason);
    if (words == SheetRefusals::CommandLine && (!known || kind != FileKind::Regular)) {
        if (!known) return "the sprite sheet cannot be read (" + systemReason + ")";
        return kind == FileKind::Folder ? "the sprite sheet is a folder, not a file"
                                        : "the sprite sheet is not a regular file";
    }
    // A folder or a device is no image at all; it goes to the reader that
    // says what it is.
    if (!known || kind != FileKind::Regular) {
        for (const SheetReader* reader : readers)
            if (reader->takesOtherFiles) return reader->Read(run, file);
    }
    unsigned char head[kSheetHeadBytes] = {};
    const int64_t got = ReadSheetPrefix(file, head, sizeof head, 0, systemReason);
    if (got < 0) return "the sprite sheet cannot be read (" + systemReason + ")";
    for (const SheetReader* reader : readers)
        if (reader->IsMine(head, static_cast<size_t>(got))) return reader->Read(run, file);
    return NoReaderTakes(readers);
}
