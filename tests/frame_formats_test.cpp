// The list of frame formats (output/frame_encoders.cpp): which entry writes
// a run's frames, and that each entry's extension is its encoder's own.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "core/run_state.h"
#include "output/frame_encoder.h"
#include "output/png_encoder.h"

TEST(FrameFormats, EachEntryHasTheExtensionOfItsEncoder) {
    ASSERT_FALSE(FrameFormats().empty());
    for (const FrameFormat& format : FrameFormats()) {
        EXPECT_EQ(format.Make()->Extension(), format.extension) << format.name;
    }
}

TEST(FrameFormats, TheSheetKindAndItsAlphaPickTheEncoder) {
    struct Case {
        std::string_view kind;
        bool alpha;
        std::type_index encoder;
    };
    const std::type_index bmp24 = typeid(Bmp24Encoder), bmp32 = typeid(Bmp32Encoder), png = typeid(PngEncoder);
    // A kind that no entry names (no reader sets one) gets the last entry.
    for (const Case& c : {Case{"bmp", false, bmp24}, Case{"bmp", true, bmp32}, Case{"png", false, png},
                          Case{"png", true, png}, Case{"none", true, bmp24}}) {
        RunState run;
        run.SheetKind = c.kind;
        run.SheetAlpha = c.alpha;
        const std::unique_ptr<FrameEncoder> encoder = MakeFrameEncoder(run);
        const FrameEncoder& made = *encoder;
        EXPECT_EQ(std::type_index(typeid(made)), c.encoder) << c.kind << (c.alpha ? " with alpha" : "");
        EXPECT_EQ(FrameExtension(run), made.Extension()) << c.kind;
    }
}

TEST(FrameFormats, ARunOfNoSheetGivesTwentyFourBitBmpFrames) {
    const RunState run;
    EXPECT_EQ(run.SheetKind, "bmp");
    const std::unique_ptr<FrameEncoder> encoder = MakeFrameEncoder(run);
    const FrameEncoder& made = *encoder;
    EXPECT_EQ(std::type_index(typeid(made)), std::type_index(typeid(Bmp24Encoder)));
    EXPECT_EQ(FrameExtension(run), ".bmp");
}
