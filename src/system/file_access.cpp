// The parts of file access that are the same on every system: the names of
// temporary files, the removal of stale ones, making a folder, whether
// writes are durable, and the buffering of the safe write.
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "system/file_access.h"

namespace {

namespace fs = std::filesystem;

// Writes below kSmallWrite are gathered in a buffer of kBufferSize.
constexpr size_t kSmallWrite = size_t{4} << 10;
constexpr size_t kBufferSize = size_t{64} << 10;

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kTemporaryLetters = 6;
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsLetterOrDigit(char c) { return kLetters.find(c) != std::string_view::npos; }

}  // namespace

// Keeps the folder part, so that the later rename stays within one folder: "out/a.png" gives
// "out/.a.png.tmp-" and six random characters. Each thread has its own generator, so concurrent
// writers share no state.
std::string TemporaryNameFor(const std::string& path) {
    // Only the exclusive create keeps the file safe; the letters just make a
    // clash with another run's file unlikely.
    thread_local std::minstd_rand pick(std::random_device{}());
    const size_t slash = path.find_last_of(kPathSeparators);
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(0, nameStart) + "." +
                       std::string(TemporaryStem(std::string_view(path).substr(nameStart))) +
                       std::string(kTemporaryMark);
    std::uniform_int_distribution<size_t> letter(0, kLetters.size() - 1);
    for (size_t i = 0; i < kTemporaryLetters; ++i) name += kLetters[letter(pick)];
    return name;
}

// Leaves 255 - 1 - 5 - 6 = 243 bytes for the stem. The cut counts bytes, not characters, and long
// names that agree in their first 243 bytes share a stem.
std::string_view TemporaryStem(std::string_view name) {
    return name.substr(0, kLongestTemporaryName - 1 - kTemporaryMark.size() - kTemporaryLetters);
}

// Takes the name apart from its end, since the stem may itself contain the mark. In
// ".a.png.tmp-Ab3dE9" the tail is 11 bytes, which leaves "a.png" for isTarget; a long target
// arrives there already cut.
bool IsTemporaryName(std::string_view name, const TargetNameTest& isTarget) {
    const size_t tail = kTemporaryMark.size() + kTemporaryLetters;
    if (name.size() < 1 + tail || name.front() != '.') return false;
    const std::string_view mark = name.substr(name.size() - tail, kTemporaryMark.size());
    if (mark != kTemporaryMark) return false;
    for (const char c : name.substr(name.size() - kTemporaryLetters))
        if (!IsLetterOrDigit(c)) return false;
    return isTarget(name.substr(1, name.size() - 1 - tail));
}

namespace {
// A plain flag without a lock, so it must be set before other threads read it.
bool durableWrites = false;
}  // namespace

void SetDurableWrites(bool durable) { durableWrites = durable; }
bool DurableWrites() { return durableWrites; }

int OutputFolder::RemoveStaleTemporaries(const TargetNameTest& isTarget) const {
    int removed = 0;
    List([&](std::string_view name, bool regular) {
        // The removal stands last in the condition, so nothing is deleted before both tests pass,
        // and a file that could not be removed is not counted.
        if (regular && IsTemporaryName(name, isTarget) && RemoveName(name)) ++removed;
#ifdef _WIN32
        // Only the Windows write makes private folders.
        const auto isPrivateFolder = [](std::string_view shown) { return shown == kPrivateFolderStem; };
        // The folder's own name is tested against the private stem; isTarget is for the files
        // inside it.
        if (!regular && IsTemporaryName(name, isPrivateFolder)) removed += RemoveStalePrivateFolder(name, isTarget);
#endif
    });
    return removed;
}

FileIdentity IdentityOf(const std::string& path, bool followLast) {
    FileIdentity identity;
    identity.exists = FileNumber(path, followLast, identity.device, identity.file);
    std::error_code error;
    fs::path full = fs::absolute(SystemPath(path), error);
    const fs::path name = full.filename();
    // Resolves only the parent, so a link at the last name stays itself. An empty name (a trailing
    // separator), "." or ".." names a folder rather than an entry in it, and is resolved whole.
    if (!followLast && !name.empty() && name != "." && name != "..") {
        full = fs::weakly_canonical(full.parent_path(), error) / name;
    } else {
        full = fs::weakly_canonical(full, error);
    }
    identity.canonical = SystemBytes(full.lexically_normal());
    // Makes "out/" and "out" compare equal, while the size test keeps the root "/" from becoming
    // empty.
    while (identity.canonical.size() > 1 &&
           std::string_view(kPathSeparators).find(identity.canonical.back()) != std::string_view::npos)
        identity.canonical.pop_back();
    if (kNamesIgnoreCase) {
        // Folds ASCII letters only; other bytes are compared as they are.
        for (char& c : identity.canonical)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return identity;
}

// Device and number also match hard links with different paths. The path comparison covers files
// that do not exist yet, and an empty path, left when resolving failed, matches nothing.
bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists && b.exists && a.device == b.device && a.file == b.file) return true;
    return !a.canonical.empty() && a.canonical == b.canonical;
}

bool MakeFolder(const std::string& path, std::string& reason) {
    std::error_code error;
    fs::create_directories(SystemPath(path), error);  // an existing folder is no error
    if (error) {
        const bool blocked = error == std::errc::file_exists || error == std::errc::not_a_directory;
        reason = blocked ? "something that is not a folder stands in its place" : error.message();
        return false;
    }
    return true;
}

// Gathers small writes and sends the rest straight out, after a flush that keeps the bytes in
// order. With 65000 bytes held, 1000 more would pass 65536, so the 65000 go out first and then the
// 1000 directly. True for a gathered write means only that it was buffered.
bool ReplacingFile::Write(const void* data, size_t size) {
    if (handle_ == kNoFile || !writeError_.empty()) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size < kSmallWrite && used_ + size <= kBufferSize) {
        if (!buffer_) buffer_.reset(new unsigned char[kBufferSize]);
        std::memcpy(buffer_.get() + used_, bytes, size);
        used_ += size;
        return true;
    }
    return Flush() && WriteOut(handle_, bytes, size, writeError_);
}

bool ReplacingFile::Flush() {
    const size_t used = used_;
    // Emptied before the write, so a failed flush drops its bytes instead of sending some of them
    // twice.
    used_ = 0;
    return used == 0 || WriteOut(handle_, buffer_.get(), used, writeError_);
}
