// PNG frames, for PNG sheets: 8-bit RGB, or RGBA when the sheet has
// transparency, every pixel with its colour and alpha as read (a fully
// transparent pixel with the colour it hid; the pixels around the box of a
// padded frame like the sheet's background).
// Filtered with one cheap filter and deflated fast (png_frame_settings.h):
// frames are working files, written fast. A frame is filtered and deflated
// whole through libdeflate, and the file written with one Write; a frame
// too large for that is written row by row through libspng.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/libdeflate_handles.h"
#include "output/frame_encoder.h"
#include "output/png_frame_settings.h"

class PngEncoder final : public FrameEncoder {
public:
    // Frames whose filtered rows take more than wholeBytes (at most
    // kPngWholeBytesLimit) are written row by row.
    explicit PngEncoder(size_t wholeBytes = kPngFrameWholeBytes);

    // With threads, an image whose filtered rows take at most wholeBytes is
    // deflated in pieces (kPngPieceBytes) on that many threads, one IDAT
    // chunk a piece: the file is the same for any number of threads.
    PngEncoder(size_t wholeBytes, unsigned threads);
    ~PngEncoder() override;
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    std::string_view Extension() const override { return ".png"; }
    bool Encode(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) override;

private:
    // One row of pixels into out, piece by piece from the sheet (at x, y) or
    // from the blank row.
    static void PutRow(const RunState& run, const FrameRows& rows, int64_t row, unsigned char* out);
    bool EncodeWhole(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason);
    bool EncodeByRows(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason);
    bool EncodeInPieces(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason);
    // The frame's rows into filtered_, each its filter byte and then its
    // bytes less those a pixel to their left.
    void FilterWhole(const RunState& run, const Frame& frame);
    // Rows first to end of the frame so, into filtered_ (of the whole
    // frame's size), with row as the unfiltered row's room.
    void FilterRows(const RunState& run, const FrameRows& rows, int64_t width, int64_t first, int64_t end,
                    unsigned char* row);

    size_t wholeBytes_;
    unsigned threads_ = 0;                 // 0: deflated whole through libdeflate
    std::vector<unsigned char> row_;       // one row of the frame's pixels, unfiltered
    std::vector<unsigned char> filtered_;  // a whole frame's rows as the file stores them
    // A whole frame's file, left uninitialised: only the bytes written are
    // ever touched, and the bound it is sized to is far above them.
    std::unique_ptr<unsigned char[]> file_;
    size_t fileCapacity_ = 0;
    DeflateCompressor compressor_;  // made for the first frame written whole
};
