// Which encoder writes a run's frames.
#include "output/frame_encoder.h"

std::unique_ptr<FrameEncoder> MakeFrameEncoder(const RunState&) { return std::make_unique<Bmp24Encoder>(); }
