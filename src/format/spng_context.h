// A libspng context that frees itself: the PNG sheet reader (sheet/), the
// PNG frame encoder and the preview (output/) each hold theirs in one.
#pragma once

#include <spng.h>

#include <memory>

struct SpngContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Owns the context from spng_ctx_new (null when it failed) and frees it
// however the scope is left.
using SpngContext = std::unique_ptr<spng_ctx, SpngContextFree>;
