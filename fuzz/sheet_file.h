// The fuzzers hand the loader their bytes as a file: an anonymous memory
// file, opened again by path the way the program opens a chosen sheet.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sheet_loader.h"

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
        sheet_ = OpenSheet("/proc/self/fd/" + std::to_string(memory_));
        if (sheet_ < 0) std::abort();  // a memory file always opens
    }
    ~FuzzSheetFile() {
        close(sheet_);
        close(memory_);
    }
    FuzzSheetFile(const FuzzSheetFile&) = delete;
    FuzzSheetFile& operator=(const FuzzSheetFile&) = delete;

    int fd() const { return sheet_; }

private:
    int memory_ = -1;
    int sheet_ = -1;
};
