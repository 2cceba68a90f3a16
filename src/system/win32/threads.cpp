// Threads on Windows: the processors of this process (those of its affinity
// mask when it runs within one processor group, else every active
// processor). Ctrl+C removes no files here, so no signal is kept from the
// pool's threads.
#include <windows.h>

#include <bit>
#include <vector>

#include "system/threads.h"

int32_t UsableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<int32_t>(std::popcount(static_cast<unsigned long long>(process)));
    const DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return active > 0 ? static_cast<int32_t>(active) : 1;
}

SignalsKeptFromThreads::SignalsKeptFromThreads() : before_{} {}
SignalsKeptFromThreads::~SignalsKeptFromThreads() = default;

HeldOutput::~HeldOutput() {
    if (file_ != nullptr) std::fclose(file_);
}

// The C runtime has no memory stream: a temporary file, gone when closed.
bool HeldOutput::Open() {
    file_ = std::tmpfile();
    return file_ != nullptr;
}

void HeldOutput::PutOut(FILE* to) {
    if (file_ == nullptr) return;
    std::rewind(file_);
    std::vector<char> chunk(size_t{1} << 16);
    for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file_)) > 0;)
        std::fwrite(chunk.data(), 1, got, to);
    std::fclose(file_);
    file_ = nullptr;
}
