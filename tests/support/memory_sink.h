// A ByteSink that keeps the bytes in memory, for writers tested without a
// file.
#pragma once

#include <cstddef>
#include <string>

#include "system/file_access.h"

struct MemorySink final : ByteSink {
    bool Write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
        return true;
    }
    std::string bytes;
};
