// File access on POSIX systems: descriptors, pread, and the exclusive
// create and rename of the safe write.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/file_access.h"

namespace {

constexpr int kCreateAttempts = 100;

int Fd(FileHandle handle) { return static_cast<int>(handle); }

std::string SystemReason(int error) { return std::strerror(error); }

// Writes every byte, going on after short writes and interrupted calls.
bool WriteAll(int fd, const unsigned char* data, size_t size, std::string& reason) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            reason = SystemReason(errno);
            return false;
        }
        if (written == 0) {
            reason = "the system took no more bytes";
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::filesystem::path SystemPath(const std::string& path) { return path; }

std::string SystemBytes(const std::filesystem::path& path) { return path.string(); }

// ------------------------------------------------------------ reading

ReadOnlyFile::~ReadOnlyFile() {
    if (IsOpen()) ::close(Fd(handle_));
}

bool ReadOnlyFile::Open(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = SystemReason(errno);
        return false;
    }
    if (IsOpen()) ::close(Fd(handle_));
    handle_ = fd;
    return true;
}

bool ReadOnlyFile::Stat(FileKind& kind, int64_t& size, std::string& reason) const {
    struct stat st {};
    if (fstat(Fd(handle_), &st) != 0) {
        reason = SystemReason(errno);
        return false;
    }
    kind = S_ISREG(st.st_mode) ? FileKind::Regular : S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other;
    size = st.st_size;
    return true;
}

bool ReadOnlyFile::ReadAt(void* into, size_t n, int64_t offset, size_t& got, std::string& reason) const {
    auto* out = static_cast<char*>(into);
    got = 0;
    while (got < n) {
        const ssize_t piece = pread(Fd(handle_), out + got, n - got, static_cast<off_t>(offset));
        if (piece < 0) {
            if (errno == EINTR) continue;
            reason = SystemReason(errno);
            return false;
        }
        if (piece == 0) break;  // the end of the file
        got += static_cast<size_t>(piece);
        offset += piece;
    }
    return true;
}

void AdviseLargePages(void* block, size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (begin + size) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

// ------------------------------------------------------------ writing

bool FolderClaim::TakeAlone(const std::string& folder) {
    Release();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    handle_ = fd;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void FolderClaim::Share() {
    // Turns a claim taken alone into a shared one, or joins the runs that
    // share the folder. It never waits: while another run holds the folder
    // alone to clean up, this run writes unclaimed.
    if (handle_ != kNoFile) ::flock(Fd(handle_), LOCK_SH | LOCK_NB);
}

void FolderClaim::Release() {
    if (handle_ != kNoFile) ::close(Fd(handle_));
    handle_ = kNoFile;
}

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Create(const std::string& path, std::string& reason) {
    Abandon();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::string temporary = TemporaryNameFor(path);
        // O_NONBLOCK: nothing here may wait, whatever the folder holds.
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd >= 0) {
            handle_ = fd;
            path_ = path;
            temporary_ = std::move(temporary);
            writeError_.clear();
            used_ = 0;
            return true;
        }
        if (errno != EEXIST) break;
    }
    reason = "its temporary file could not be created: " + SystemReason(errno);
    return false;
}

bool ReplacingFile::WriteOut(FileHandle handle, const unsigned char* data, size_t size, std::string& reason) {
    return WriteAll(Fd(handle), data, size, reason);
}

bool ReplacingFile::Commit(std::string& reason) {
    if (handle_ == kNoFile) {
        reason = "no file is being written";
        return false;
    }
    const bool flushed = writeError_.empty() && Flush();
    const int fd = Fd(handle_);
    handle_ = kNoFile;
    if (!flushed) {
        ::close(fd);
        reason = writeError_;
        Abandon();
        return false;
    }
    if (::close(fd) != 0) {
        reason = SystemReason(errno);
        Abandon();
        return false;
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        reason = errno == EISDIR ? "a folder stands in its place" : SystemReason(errno);
        Abandon();
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::Abandon() {
    if (handle_ != kNoFile) ::close(Fd(handle_));
    handle_ = kNoFile;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    used_ = 0;
}
