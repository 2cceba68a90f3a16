// Which pixels of a sheet are background, by the run's BackgroundRule
// (core/background_rule.h): one pixel at a time (IsBackgroundPixel, the
// plain form every other is held to) or sixteen at a time
// (BackgroundTest::SpriteMask, with SSE2 where the processor has it). The
// run scan, the grid cut, the cleared background of --transparent and the
// preview's mask all classify through these.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/background_rule.h"
#include "core/run_state.h"

// Whether the pixel (4 Bitmap bytes: 255 - alpha, blue, green, red) is
// background beside the background's 4 bytes: its alpha below
// alphaThreshold, or each of its bytes within tolerance of the background's.
inline bool IsBackgroundPixel(const unsigned char* pixel, const unsigned char* background, int32_t tolerance,
                              int32_t alphaThreshold) {
    if (255 - pixel[0] < alphaThreshold) return true;
    for (int i = 0; i < 4; ++i)
        if (std::abs(int32_t{pixel[i]} - int32_t{background[i]}) > tolerance) return false;
    return true;
}

// The 4 bytes of the run's background: the top-left pixel of Bitmap for
// BackgroundPick::Corner, otherwise the rule's value.
inline const unsigned char* BackgroundBytes(const RunState& run) {
    return run.Background.pick == BackgroundPick::Corner ? reinterpret_cast<const unsigned char*>(run.Bitmap)
                                                         : run.Background.value;
}

// The classification of one sheet, with its constants made once.
class BackgroundTest {
public:
    BackgroundTest(const unsigned char background[4], int32_t tolerance, int32_t alphaThreshold)
        : tolerance_(tolerance), alphaThreshold_(alphaThreshold) {
        std::memcpy(background_, background, 4);
#if defined(__SSE2__)
        // Per pixel (a 32-bit lane, its first byte lowest): the background;
        // the lowest and highest value each byte may take within the
        // tolerance; and 255 - alphaThreshold in the first byte with FF in
        // the others, so that a saturating subtraction leaves something
        // only where 255 - alpha passes 255 - threshold.
        uint32_t word;
        std::memcpy(&word, background, 4);
        background4_ = _mm_set1_epi32(static_cast<int>(word));
        const __m128i tolerance4 = _mm_set1_epi8(static_cast<char>(tolerance));
        low4_ = _mm_subs_epu8(background4_, tolerance4);
        high4_ = _mm_adds_epu8(background4_, tolerance4);
        threshold4_ = _mm_set1_epi32(static_cast<int>(0xFFFFFF00u | static_cast<uint32_t>(255 - alphaThreshold)));
#endif
    }

    // The run's background and rule.
    explicit BackgroundTest(const RunState& run)
        : BackgroundTest(BackgroundBytes(run), run.Background.tolerance, run.Background.alphaThreshold) {}

    bool Exact() const { return tolerance_ == 0 && alphaThreshold_ == 0; }

    bool IsBackground(const unsigned char* pixel) const {
        return IsBackgroundPixel(pixel, background_, tolerance_, alphaThreshold_);
    }

    // Bit i set where pixel i of the count (1 to 16) from pixels on is not
    // background.
    uint32_t SpriteMask(const char* pixels, int32_t count) const {
#if defined(__SSE2__)
        if (count == 16) {
            switch ((tolerance_ > 0 ? 1 : 0) | (alphaThreshold_ > 0 ? 2 : 0)) {
                case 0: return Mask16<false, false>(pixels);
                case 1: return Mask16<true, false>(pixels);
                case 2: return Mask16<false, true>(pixels);
                default: return Mask16<true, true>(pixels);
            }
        }
#endif
        uint32_t mask = 0;
        for (int32_t i = 0; i < count; ++i) {
            const auto* pixel = reinterpret_cast<const unsigned char*>(pixels + 4 * i);
            mask |= uint32_t{!IsBackground(pixel)} << i;
        }
        return mask;
    }

private:
#if defined(__SSE2__)
    // SpriteMask of sixteen pixels, for a rule with or without each margin.
    template <bool kTolerance, bool kThreshold>
    uint32_t Mask16(const char* pixels) const {
        const auto* at = reinterpret_cast<const __m128i*>(pixels);
        // All ones in the lane of a pixel that is background (without a
        // threshold) or a sprite pixel (with one).
        __m128i lanes[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i p = _mm_loadu_si128(at + k);
            // Nothing is left of a byte within its range once its range's
            // ends are taken from it and it from them, saturating.
            const __m128i within =
                kTolerance ? _mm_cmpeq_epi32(_mm_or_si128(_mm_subs_epu8(p, high4_), _mm_subs_epu8(low4_, p)),
                                             _mm_setzero_si128())
                           : _mm_cmpeq_epi32(p, background4_);
            lanes[k] = kThreshold ? _mm_andnot_si128(
                                        within, _mm_cmpeq_epi32(_mm_subs_epu8(p, threshold4_), _mm_setzero_si128()))
                                  : within;
        }
        // The sixteen lanes' signs as sixteen bits, pixel 0 lowest.
        const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_packs_epi32(lanes[0], lanes[1]), _mm_packs_epi32(lanes[2], lanes[3]))));
        return kThreshold ? bits : ~bits & 0xFFFFu;
    }
#endif

    unsigned char background_[4];
    int32_t tolerance_, alphaThreshold_;
#if defined(__SSE2__)
    __m128i background4_, low4_, high4_, threshold4_;
#endif
};

// Chooses the background's value for BackgroundPick::Auto from the loaded
// sheet: the value that stands most often on its four edges (each edge
// pixel counted once); of values as frequent, the first met going round
// the edges clockwise from the top-left pixel, so a tie goes to the
// top-left pixel's value. Other picks are left as they are.
void ChooseBackground(RunState& run);

// Makes every background pixel of Bitmap fully transparent (FF 00 00 00),
// marks the sheet as carrying alpha, and leaves the rule as "fully
// transparent pixels, exactly" for what is drawn after it. A pixel made
// transparent hides the colour that the sheet's transparent pixels mostly
// hide (run.HiddenColour); on a sheet without alpha, the background's own
// colour.
void ClearBackground(RunState& run);
