/*
 * Exercises a resizable heap block and the reading, writing and wrapping arithmetic of big-endian
 * 32-bit words. AdjustRam works through the address of the caller's pointer and keeps a zero byte
 * just past the requested size; ResizeList also sets the count. A test that ends with a live block
 * frees it, while a failed resize leaves the pointer null.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "core/list_layout.h"
#include "core/work_buffer.h"

namespace {

// The explicit length keeps embedded zero bytes, which a plain C string comparison would stop at.
std::string Bytes(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }

}  // namespace

TEST(AdjustRam, NullToZeroGivesOneZeroByte) {
    char* buffer = nullptr;
    AdjustRam(&buffer, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[0], 0);
    std::free(buffer);
}

TEST(AdjustRam, GrowKeepsContentAndShrinkRewritesTheZeroByte) {
    char* buffer = nullptr;
    int size = 4;
    AdjustRam(&buffer, size);
    std::memcpy(buffer, "abcd", 4);
    size = 8;
    AdjustRam(&buffer, size);
    EXPECT_EQ(Bytes(buffer, 4), "abcd");
    EXPECT_EQ(buffer[8], 0);
    std::memcpy(buffer + 4, "efgh", 4);
    size = 3;
    AdjustRam(&buffer, size);
    // Shrinking to 3 puts the zero at index 3, over the 'd', so reading 4 bytes stays inside the
    // block.
    EXPECT_EQ(Bytes(buffer, 4), std::string("abc\0", 4));
    EXPECT_EQ(size, 3) << "the count is taken by reference and left unchanged";
    std::free(buffer);
}

TEST(AdjustRam, FailureReleasesTheBlockAndThrows) {
    char* buffer = nullptr;
    AdjustRam(&buffer, 16);
    EXPECT_THROW(AdjustRam(&buffer, -1), MemoryLost);
    EXPECT_EQ(buffer, nullptr);
}

TEST(ResizeList, SetsTheCountOrFailsForAListTooLongToCount) {
    char* buffer = nullptr;
    int32_t size = 0;
    ResizeList(&buffer, size, 12);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(buffer[12], 0);
    // A 32-bit count one past the longest list would make AdjustRam ask for
    // INT32_MIN bytes or wrap; the list fails as lost memory instead.
    EXPECT_THROW(ResizeList(&buffer, size, kMostListBytes + 1), MemoryLost);
    EXPECT_EQ(buffer, nullptr);
}

TEST(Words, EncodeAndDecodeBigEndian) {
    struct Case {
        int32_t value;
        const char* bytes;
    };
    const Case cases[] = {
        {5, "\x00\x00\x00\x05"},        {-1, "\xFF\xFF\xFF\xFF"},         {INT32_MIN, "\x80\x00\x00\x00"},
        {kListEnd, "\xF0\x00\x00\x00"}, {0x01020304, "\x01\x02\x03\x04"},
    };
    for (const Case& c : cases) {
        char at[4];
        int32_t loc = 0;
        WriteWord(at, loc, c.value);
        EXPECT_EQ(loc, 4);
        EXPECT_EQ(Bytes(at, 4), Bytes(c.bytes, 4)) << c.value;
        // Both calls advance loc by 4, so it must be rewound before reading.
        loc = 0;
        EXPECT_EQ(ReadWord(c.bytes, loc), c.value);
        EXPECT_EQ(loc, 4);
    }
    EXPECT_LT(GetWord("\x80\x00\x00\x00"), 0);
}

TEST(Words, DifferencesWrapLikeA32BitMachine) {
    EXPECT_EQ(Diff32(INT32_MIN, 1), INT32_MAX);
    // 0 - INT32_MIN is 2^31, one above INT32_MAX, so it wraps back to INT32_MIN.
    EXPECT_EQ(Diff32(0, INT32_MIN), INT32_MIN);
    EXPECT_EQ(Add32(INT32_MAX, 1), INT32_MIN);
}
