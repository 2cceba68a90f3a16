// Which encoder writes a run's frames: the kind of file the sheet came in.
#include "output/frame_encoder.h"
#include "output/png_encoder.h"

// A PNG sheet gives PNG frames. A BMP sheet gives BMP frames: 24-bit ones as
// the sheet's own pixels, or 32-bit ones with alpha where its pixels carry
// alpha.
std::unique_ptr<FrameEncoder> MakeFrameEncoder(const RunState& run) {
    if (run.SheetKind == SheetFormat::Png) return std::make_unique<PngEncoder>();
    if (run.SheetAlpha) return std::make_unique<Bmp32Encoder>();
    return std::make_unique<Bmp24Encoder>();
}

std::string_view FrameExtension(const RunState& run) { return run.SheetKind == SheetFormat::Png ? ".png" : ".bmp"; }
