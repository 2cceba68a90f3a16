// A fixed grid of cells over the sheet, cut without detection: cells of one
// size, the first at an offset from the top-left corner, the others a
// spacing apart.
#pragma once

#include <cstdint>

struct GridLayout {
    int32_t cellWidth = 0, cellHeight = 0;  // both at least 1 for a grid
    int32_t offsetX = 0, offsetY = 0;       // where the first cell starts
    int32_t spacingX = 0, spacingY = 0;     // the pixels between two cells
    bool keepEmpty = false;                 // a cell of background alone is a frame too
    bool trim = false;                      // each frame is its cell's sprite pixels' box

    bool Given() const { return cellWidth > 0 && cellHeight > 0; }

    // How many cells lie wholly inside a sheet of that many pixels along one
    // axis, and how many start inside it but pass its far edge.
    static int64_t WholeCells(int64_t sheet, int64_t offset, int64_t cell, int64_t spacing) {
        if (offset + cell > sheet) return 0;
        return (sheet - offset - cell) / (cell + spacing) + 1;
    }
    static int64_t StartedCells(int64_t sheet, int64_t offset, int64_t cell, int64_t spacing) {
        if (offset >= sheet) return 0;
        return (sheet - offset - 1) / (cell + spacing) + 1;
    }

    // Whether at least one whole cell fits a sheet of that size.
    bool Fits(int32_t sheetWidth, int32_t sheetHeight) const {
        return WholeCells(sheetWidth, offsetX, cellWidth, spacingX) > 0 &&
               WholeCells(sheetHeight, offsetY, cellHeight, spacingY) > 0;
    }
};

// What a grid cut found. No count passes the sheet's pixels, so each fits
// 32 bits.
struct GridCount {
    int32_t cells = 0;   // whole cells inside the sheet
    int32_t empty = 0;   // of them, all background
    int32_t cutOff = 0;  // cells that the sheet's right or bottom edge cuts off and that hold sprite pixels
};
