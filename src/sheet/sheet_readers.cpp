// The list of sheet readers, in the order the loader (sheet_loader.cpp) asks
// each whether a file's first bytes are its format.
//
// A new format is a reader in a file of its own in sheet/ that defines its
// entry, a SheetReader (sheet_reader.h): its name, IsMine on the first
// kSheetHeadBytes bytes, and Read, which sets run.SheetKind to the frame
// format its sheets give (an entry of output/frame_encoders.cpp) and returns
// the whole refusal line. The entry joins the list by its header's include
// and one line in kReaders below; the file joins zuvavo_core in
// CMakeLists.txt. The refusal of a file that no reader takes names every
// format of the list, in its order.
#include "sheet/sheet_reader.h"

#include "sheet/bmp_reader.h"
#include "sheet/png_reader.h"

std::span<const SheetReader* const> SheetReaders() {
    static constexpr const SheetReader* kReaders[] = {
        &kBmpSheetReader,
        &kPngSheetReader,
    };
    return kReaders;
}
