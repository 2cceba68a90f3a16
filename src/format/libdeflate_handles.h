// libdeflate's compressor and decompressor, each freed however its scope is
// left: the PNG frame encoder (output/) and the sheet reader's fast decode
// (sheet/) hold theirs in one.
#pragma once

#include <libdeflate.h>

#include <memory>

struct DeflateCompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
struct DeflateDecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// Null when the library had no memory for it.
using DeflateCompressor = std::unique_ptr<libdeflate_compressor, DeflateCompressorFree>;
using DeflateDecompressor = std::unique_ptr<libdeflate_decompressor, DeflateDecompressorFree>;
