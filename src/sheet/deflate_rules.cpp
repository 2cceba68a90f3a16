#include "sheet/deflate_rules.h"

#include <array>
#include <cstring>

namespace {

constexpr int kMaxBits = 15;
constexpr int kFastBits = 10;

// The bits of the stream, the first in the lowest bit. Past the end it reads
// zeros and counts them, so that one test per symbol tells a stream that
// ran out.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : next_(data), end_(data + size) {}

    // At least 57 bits in the buffer.
    void Fill() {
        while (bits_ <= 56) {
            uint64_t byte = 0;
            if (next_ < end_) {
                byte = *next_++;
            } else {
                ++padding_;
            }
            buffer_ |= byte << bits_;
            bits_ += 8;
        }
    }
    uint32_t Peek(int count) const { return static_cast<uint32_t>(buffer_ & ((uint64_t{1} << count) - 1)); }
    void Drop(int count) {
        buffer_ >>= count;
        bits_ -= count;
    }
    uint32_t Take(int count) {
        Fill();
        const uint32_t value = Peek(count);
        Drop(count);
        return value;
    }
    // Whether bits past the end of the stream were taken.
    bool RanOut() const { return padding_ * 8 > bits_; }

    // Drops what is left of the byte, for a stored block; false if the
    // stream ran out. The bytes buffered go back to the stream.
    bool Align() {
        Drop(bits_ % 8);
        if (RanOut()) return false;
        next_ -= (bits_ / 8) - padding_;
        buffer_ = 0;
        bits_ = 0;
        padding_ = 0;
        return true;
    }
    bool Skip(size_t bytes) {
        if (static_cast<size_t>(end_ - next_) < bytes) return false;
        next_ += bytes;
        return true;
    }

private:
    const uint8_t* next_;
    const uint8_t* end_;
    uint64_t buffer_ = 0;
    int bits_ = 0;
    int padding_ = 0;
};

// A Huffman code as zlib's inflate builds it: a table for the codes of up to
// kFastBits bits, and the canonical count and symbol lists for longer ones.
class Code {
public:
    static constexpr uint16_t kInvalid = 0xFFFF;

    // Builds the code of the lengths; false where zlib refuses them: an
    // over-subscribed code, or an incomplete one unless it is a single code
    // of one bit and incomplete is allowed (literal/length and distance
    // codes). An empty code is taken when allowed: every symbol read from it
    // is invalid.
    bool Build(const uint8_t* lengths, int symbols, bool incompleteAllowed) {
        std::array<int, kMaxBits + 1> count{};
        for (int s = 0; s < symbols; ++s) ++count[lengths[s]];
        count[0] = 0;
        int longest = kMaxBits;
        while (longest > 0 && count[longest] == 0) --longest;
        fast_.fill(kInvalid);
        count_ = count;
        if (longest == 0) return incompleteAllowed;
        int left = 1;
        for (int length = 1; length <= kMaxBits; ++length) {
            left = (left << 1) - count[length];
            if (left < 0) return false;
        }
        if (left > 0 && (!incompleteAllowed || longest != 1)) return false;

        std::array<int, kMaxBits + 2> offset{};
        for (int length = 1; length <= kMaxBits; ++length) offset[length + 1] = offset[length] + count[length];
        for (int s = 0; s < symbols; ++s)
            if (lengths[s] != 0) sorted_[offset[lengths[s]]++] = static_cast<uint16_t>(s);

        // The table: each code of up to kFastBits bits, bit-reversed, in
        // every slot that its bits start; a slot that starts a longer code
        // is marked for the slow decode.
        uint32_t code = 0;
        int index = 0;
        for (int length = 1; length <= kMaxBits; ++length) {
            for (int i = 0; i < count[length]; ++i, ++code, ++index) {
                uint32_t reversed = 0;
                for (int b = 0; b < length; ++b) reversed |= ((code >> b) & 1u) << (length - 1 - b);
                if (length <= kFastBits) {
                    const auto entry = static_cast<uint16_t>((sorted_[index] << 4) | length);
                    for (uint32_t slot = reversed; slot < (1u << kFastBits); slot += 1u << length) fast_[slot] = entry;
                } else {
                    fast_[reversed & ((1u << kFastBits) - 1)] = kLong;
                }
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol, or kInvalid for bits that are no code.
    uint16_t Decode(BitReader& in) const {
        in.Fill();
        const uint16_t entry = fast_[in.Peek(kFastBits)];
        if (entry == kInvalid) return kInvalid;
        if (entry != kLong) {
            in.Drop(entry & 15);
            return static_cast<uint16_t>(entry >> 4);
        }
        // Canonical decoding a bit at a time, for the rare long codes.
        const uint32_t bits = in.Peek(kMaxBits);
        int code = 0, first = 0, index = 0;
        for (int length = 1; length <= kMaxBits; ++length) {
            code |= static_cast<int>((bits >> (length - 1)) & 1u);
            if (code - first < count_[length]) {
                in.Drop(length);
                return sorted_[index + code - first];
            }
            index += count_[length];
            first = (first + count_[length]) << 1;
            code <<= 1;
        }
        return kInvalid;
    }

private:
    static constexpr uint16_t kLong = 0xFFFE;
    std::array<uint16_t, 1u << kFastBits> fast_{};
    std::array<int, kMaxBits + 1> count_{};
    std::array<uint16_t, 320> sorted_{};
};

constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads the symbols of one block up to its end of block.
bool ReadBlock(BitReader& in, const Code& literals, const Code& distances) {
    for (;;) {
        const uint16_t symbol = literals.Decode(in);
        if (in.RanOut()) return false;
        if (symbol < 256) continue;
        if (symbol == 256) return true;
        if (symbol > 285) return false;  // 286, 287 (and no code)
        in.Take(kLengthExtra[symbol - 257]);
        const uint16_t distance = distances.Decode(in);
        if (distance > 29) return false;  // 30, 31 (and no code)
        in.Take(kDistanceExtra[distance]);
    }
}

bool ReadDynamicHeader(BitReader& in, Code& literals, Code& distances) {
    const int literalCount = static_cast<int>(in.Take(5)) + 257;
    const int distanceCount = static_cast<int>(in.Take(5)) + 1;
    const int precodeCount = static_cast<int>(in.Take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30) return false;
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::array<uint8_t, 19> precodeLengths{};
    for (int i = 0; i < precodeCount; ++i) precodeLengths[kOrder[i]] = static_cast<uint8_t>(in.Take(3));
    Code precode;
    if (!precode.Build(precodeLengths.data(), 19, false)) return false;

    std::array<uint8_t, 286 + 30> lengths{};
    const int total = literalCount + distanceCount;
    for (int i = 0; i < total;) {
        const uint16_t symbol = precode.Decode(in);
        if (in.RanOut() || symbol == Code::kInvalid) return false;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat = 0;
        if (symbol == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + static_cast<int>(in.Take(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(in.Take(3));
        } else {
            repeat = 11 + static_cast<int>(in.Take(7));
        }
        if (i + repeat > total) return false;
        while (repeat-- > 0) lengths[i++] = value;
    }
    if (in.RanOut() || lengths[256] == 0) return false;
    return literals.Build(lengths.data(), literalCount, true) &&
           distances.Build(lengths.data() + literalCount, distanceCount, true);
}

}  // namespace

bool KeepsZlibRules(const uint8_t* data, size_t size) {
    BitReader in(data, size);
    Code literals, distances;
    bool fixedBuilt = false;
    for (;;) {
        const bool last = in.Take(1) != 0;
        const uint32_t type = in.Take(2);
        if (type == 0) {
            if (!in.Align()) return false;
            uint8_t lengths[4];
            for (uint8_t& byte : lengths) byte = static_cast<uint8_t>(in.Take(8));
            if (!in.Align()) return false;
            const uint32_t length = lengths[0] | (lengths[1] << 8);
            if ((length ^ (lengths[2] | (lengths[3] << 8))) != 0xFFFF || !in.Skip(length)) return false;
        } else if (type == 1) {
            if (!fixedBuilt) {
                std::array<uint8_t, 288 + 32> lengths{};
                std::memset(lengths.data(), 8, 144);
                std::memset(lengths.data() + 144, 9, 112);
                std::memset(lengths.data() + 256, 7, 24);
                std::memset(lengths.data() + 280, 8, 8);
                std::memset(lengths.data() + 288, 5, 32);
                literals.Build(lengths.data(), 288, false);
                distances.Build(lengths.data() + 288, 32, false);
                fixedBuilt = true;
            }
            if (!ReadBlock(in, literals, distances)) return false;
        } else if (type == 2) {
            fixedBuilt = false;
            if (!ReadDynamicHeader(in, literals, distances) || !ReadBlock(in, literals, distances)) return false;
        } else {
            return false;
        }
        if (in.RanOut()) return false;
        if (last) return true;
    }
}
