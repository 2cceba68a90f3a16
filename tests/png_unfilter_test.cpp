// The PNG row filters undone: the vector forms against the plain loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sheet/png_unfilter.h"
#include "support/sheet_gen.h"

// The vector unfilter against the plain loop, on rows of random bytes of
// every pixel size and of lengths around the vector steps.
TEST(Unfilter, VectorFormMatchesPlainLoop) {
    SheetRng rng(5);
    for (size_t pixelBytes = 1; pixelBytes <= 8; ++pixelBytes)
        for (size_t pixels : {1, 2, 3, 4, 5, 7, 15, 16, 17, 33, 100})
            for (uint8_t filter = 0; filter <= 5; ++filter) {
                const size_t size = pixels * pixelBytes;
                std::vector<uint8_t> in(size), above(size), fast(size), plain(size);
                for (auto& b : in) b = static_cast<uint8_t>(rng.Next());
                for (auto& b : above) b = static_cast<uint8_t>(rng.Next());
                const bool fastOk = UnfilterRow(filter, in.data(), fast.data(), above.data(), size, pixelBytes);
                const bool plainOk = UnfilterRowPlain(filter, in.data(), plain.data(), above.data(), size, pixelBytes);
                ASSERT_EQ(fastOk, filter <= 4);
                ASSERT_EQ(plainOk, filter <= 4);
                if (fastOk) {
                    ASSERT_EQ(fast, plain) << "filter " << int{filter} << ", " << pixelBytes << " x " << pixels;
                }
            }
}
