// The fuzzers hand the loader their bytes as a file: an anonymous memory
// file, opened again by path the way the program opens a chosen sheet.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "system/file_access.h"

// Holds the bytes in a memory file and the sheet opened from its path.
class FuzzSheetFile {
public:
    FuzzSheetFile(const uint8_t* data, size_t size) {
        memory_ = memfd_create("fuzz-sheet", MFD_CLOEXEC);
        if (memory_ < 0) std::abort();
        size_t done = 0;
        while (done < size) {
            const ssize_t n = write(memory_, data + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
        std::string reason;
        // A memory file always opens.
        if (!sheet_.Open("/proc/self/fd/" + std::to_string(memory_), reason)) std::abort();
    }
    ~FuzzSheetFile() { close(memory_); }
    FuzzSheetFile(const FuzzSheetFile&) = delete;
    FuzzSheetFile& operator=(const FuzzSheetFile&) = delete;

    const ReadOnlyFile& file() const { return sheet_; }

private:
    int memory_ = -1;
    ReadOnlyFile sheet_;
};
