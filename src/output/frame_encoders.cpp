// Which encoder writes a run's frames.
#include "output/frame_encoder.h"

// A BMP sheet gives BMP frames: 24-bit ones as the sheet's own pixels, or
// 32-bit ones with alpha where its pixels carry alpha.
std::unique_ptr<FrameEncoder> MakeFrameEncoder(const RunState& run) {
    if (run.SheetKind == SheetFormat::Bmp && run.SheetAlpha) return std::make_unique<Bmp32Encoder>();
    return std::make_unique<Bmp24Encoder>();
}
