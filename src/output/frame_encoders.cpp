// Which encoder writes a run's frames: the kind of file the sheet came in.
#include "output/frame_encoder.h"
#include "output/png_encoder.h"

std::unique_ptr<FrameEncoder> MakeFrameEncoder(const RunState& run) {
    if (run.SheetKind == SheetFormat::Png) return std::make_unique<PngEncoder>();
    return std::make_unique<Bmp24Encoder>();
}

std::string FrameExtension(const RunState& run) { return std::string(MakeFrameEncoder(run)->Extension()); }
