// The lists of one run of the cut, held together so that every stage takes
// the same object and each can be driven alone from a test.
//
// Every list is a work buffer: a heap block of bytes (malloc/realloc), its
// byte count `...Size` and a cursor `...Loc`. After every AdjustRam the block
// holds Size + 1 bytes with a 0 byte at index Size. Numbers inside the lists
// are big-endian signed 32-bit words (see work_buffer.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/background_rule.h"
#include "core/list_layout.h"

struct RunOwners;
class ProgressMeter;
class MemoryGate;

struct RunState {
    RunState() = default;
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;
    ~RunState();

    // Where the stages print their progress lines; the run's transcript.
    FILE* Console = stdout;
    // Where each failure is also told, naming the file and saying why:
    // standard error in the program; null (nothing told) in a test that
    // drives a stage alone.
    FILE* Errors = nullptr;
    // Where the long stages report how far they have got (core/progress.h);
    // null when nothing shows it.
    ProgressMeter* Progress = nullptr;

    // The chosen sheet, as the user entered it.
    std::string FileName;

    // The sheet's pixels, 4 bytes each, top row first; BitmapLine is the
    // byte count of one row. A pixel is 255 - alpha, then blue, green and
    // red; every fully transparent pixel is FF 00 00 00, so that equal
    // colours are equal bytes. An opaque pixel of a 24-bit BMP is 0 and its
    // three colour bytes as they stand in the file.
    char* Bitmap = nullptr;
    int32_t BitmapSize = 0;
    int32_t BitmapLoc = 0;
    int32_t BitmapLine = 0;

    // What the reader found: the name of the frame format that its sheets
    // give, "bmp" or "png" (a name in the list of frame formats,
    // output/frame_encoders.cpp), and whether its pixels carry alpha (a PNG:
    // whether some pixel is less than fully opaque; a BMP: whether it has an
    // alpha mask or RLE codes left pixels unset). Only the outputs look at
    // these.
    std::string_view SheetKind = "bmp";
    bool SheetAlpha = false;

    // The colours that fully transparent pixels hid. Bitmap holds each of
    // them as FF 00 00 00; the red, green and blue it had in the sheet are
    // HiddenColour, or where HiddenColours is not null, HiddenColour XOR the
    // 3 bytes at 3 * (y * width + x) in it. HiddenColours is allocated
    // zeroed and written only where a pixel hid another colour, so it takes
    // memory only there (see hidden_colours.h).
    unsigned char HiddenColour[3] = {0, 0, 0};
    char* HiddenColours = nullptr;
    int32_t HiddenColoursSize = 0;

    // The most pixels a sheet may have (core/list_layout.h): a larger one is
    // refused at its header, before its pixels take any memory.
    int64_t PixelBudget = kDefaultPixelBudget;

    // With sheets cut side by side, where the Bitmap's bytes are taken
    // before they are allocated (core/memory_gate.h), and how many this run
    // holds; the run gives them back as it ends. Null for a sheet alone.
    MemoryGate* Memory = nullptr;
    int64_t MemoryTaken = 0;

    int32_t jobs = 1;  // threads the run may use (--jobs, or the cores)

    // The separation distance; every comparison with it is signed.
    int32_t SpriteDistance = 1;
    char* SpriteDistText = nullptr;
    int32_t SpriteDistTextLoc = 0;

    // How a pixel is told from the background (core/background.h); by
    // default, the exact four bytes of the top-left pixel.
    BackgroundRule Background;

    // The background colour: the four bytes of the top-left pixel, or the
    // value the rule picked.
    char* Palette = nullptr;
    int32_t PaletteSize = 0;

    // Runs of sprite pixels per row: pairs (start, end), each row closed by
    // 0xFFFFFFFF, the list closed by 0xF0000000.
    char* PixelList = nullptr;
    int32_t PixelListSize = 0;
    int32_t PixelListLoc = 0;

    // Box records of 20 bytes: XStart, XEnd, YStart, YEnd, Age.
    char* SpritePos = nullptr;
    int32_t SpritePosSize = 0;
    int32_t SpritePosLoc = 0;

    // One band of 16-byte box records while they are put in order.
    char* Order = nullptr;
    int32_t OrderSize = 0;
    int32_t OrderLoc = 0;

    // The final boxes in reading order, 16 bytes each.
    char* Coordinate = nullptr;
    int32_t CoordinateSize = 0;
    int32_t CoordinateLoc = 0;

    // Where each band of the reading order begins: the index in Coordinate
    // of its first box, ascending, the first 0 (empty when there is no box).
    // A band is what order prediction sorts as one row, or a row of a grid.
    std::vector<int32_t> BandStarts;
    // Set when a frame file could not be written, or a frame of an earlier
    // run could not be removed as asked.
    bool FrameFailed = false;

    // Where the detection stages record which box each run of the scan
    // went into (core/run_owners.h), for frames that hold their own sprite
    // alone; null, and nothing recorded, otherwise. Not owned.
    RunOwners* Owners = nullptr;

    int32_t SheetWidth() const { return BitmapLine / 4; }
    int32_t SheetHeight() const { return BitmapLine == 0 ? 0 : BitmapSize / BitmapLine; }
};

// Releases a work buffer and leaves it null with Size and Loc 0.
void ReleaseBuffer(char*& buffer, int32_t& size, int32_t& loc);
void ReleaseBuffer(char*& buffer, int32_t& size);
