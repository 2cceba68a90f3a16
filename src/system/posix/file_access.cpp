// File access on POSIX systems: descriptors, pread, the output folder held
// open with its flock claim, the exclusive create and rename of the safe
// write through the folder's descriptor, and the removal of the files being
// written on SIGINT and SIGTERM.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "system/file_access.h"

namespace {

constexpr int kCreateAttempts = 100;
// Standard input is copied this much at a time.
constexpr size_t kCopyChunkBytes = size_t{1} << 20;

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

bool FileNumber(const std::string& path, bool followLast, uint64_t& device, uint64_t& file) {
    struct stat st {};
    if ((followLast ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
    device = static_cast<uint64_t>(st.st_dev);
    file = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool ReadOnlyFile::OpenStandardInput(int64_t limit, std::string& reason) {
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && lseek(STDIN_FILENO, 0, SEEK_CUR) == 0) {
        const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            reason = SystemReason(errno);
            return false;
        }
        if (IsOpen()) ::close(Fd(handle_));
        handle_ = fd;
        return true;
    }
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') folder = "/tmp";
    int fd = -1;
#if defined(O_TMPFILE)
    fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        // Without unnamed files: a named one, its name removed at once.
        std::string name = std::string(folder) + "/.zazovevur-stdin-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            reason = "no temporary file could be made in " + std::string(folder) + ": " + SystemReason(errno);
            return false;
        }
        ::unlink(name.c_str());
    }
    std::vector<unsigned char> chunk(kCopyChunkBytes);
    int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = SystemReason(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        total += got;
        if (total > limit) {
            reason = "it holds more than " + std::to_string(limit) + " bytes";
            ::close(fd);
            return false;
        }
        if (std::string why; !WriteAll(fd, chunk.data(), static_cast<size_t>(got), why)) {
            reason = "its temporary copy could not be written: " + why;
            ::close(fd);
            return false;
        }
    }
    if (IsOpen()) ::close(Fd(handle_));
    handle_ = fd;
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

namespace {

// The temporary names being written, for the signal handler: a fixed table
// that it can read without locks or allocation. A writing thread claims a
// free entry (Free to Creating), fills it, makes the file and then marks it
// Live, or frees it when the create failed. The handler first sets `dying`,
// then waits out every entry still Creating and removes the Live ones; a
// thread that claims an entry after `dying` makes no file, so that no file
// is made that the handler could miss. The handler runs on a thread that is
// never inside a create: the pool's threads never take the signals, and the
// thread that takes them holds them back over its own creates.
enum : int { kSlotFree = 0, kSlotCreating = 1, kSlotLive = 2 };
struct LiveTemporary {
    std::atomic<int> state{kSlotFree};
    int folder = -1;
    char name[kLongestTemporaryName + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the table without locks");
// One entry a writing thread, with room to spare.
constexpr int kLiveSlots = 2 * 256 + 8;
LiveTemporary liveTemporaries[kLiveSlots];
std::atomic<int> dying{0};

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM};
struct sigaction previousActions[std::size(kCleanedSignals)];

// Claims an entry for a file about to be made at name in folder; -1 when
// the name is too long for the table or every entry is taken (the file is
// then left to the next run's clean-up). A run being ended by a signal
// makes no more files: the thread waits for the end.
int TakeSlot(int folder, const std::string& name) {
    if (name.size() > kLongestTemporaryName) return -1;
    for (int i = 0; i < kLiveSlots; ++i) {
        LiveTemporary& slot = liveTemporaries[i];
        int expected = kSlotFree;
        if (!slot.state.compare_exchange_strong(expected, kSlotCreating)) continue;
        if (dying.load() != 0) {
            slot.state.store(kSlotFree);
            for (;;) pause();
        }
        slot.folder = folder;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        return i;
    }
    return -1;
}

// The file of a claimed entry is made (live) or was not (the entry freed).
void SettleSlot(int& index, bool made) {
    if (index < 0) return;
    liveTemporaries[index].state.store(made ? kSlotLive : kSlotFree);
    if (!made) index = -1;
}

void FreeSlot(int& index) {
    if (index < 0) return;
    liveTemporaries[index].state.store(kSlotFree);
    index = -1;
}

// Holds SIGINT and SIGTERM back while it lives; one that comes meanwhile is
// handled when it goes.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kCleanedSignals) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_{};
};

// Only async-signal-safe calls: unlinkat, sigaction, raise. The signal
// raised again is held until the handler returns, and then ends the run;
// errno is given back as it was for the moment between.
void RemoveLiveTemporariesAndDie(int signal) {
    const int savedErrno = errno;
    dying.store(1);
    for (LiveTemporary& slot : liveTemporaries) {
        int state = slot.state.load();
        while (state == kSlotCreating) state = slot.state.load();  // a create on another thread, a moment
        if (state == kSlotLive) ::unlinkat(slot.folder, slot.name, 0);
    }
    for (size_t i = 0; i < std::size(kCleanedSignals); ++i) {
        if (kCleanedSignals[i] != signal) continue;
        const struct sigaction& before = previousActions[i];
        const bool handled = (before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
                             before.sa_handler != SIG_IGN && before.sa_handler != nullptr;
        if (handled) before.sa_handler(signal);  // a terminal's own restore, which ends the run itself
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    errno = savedErrno;
}

}  // namespace

void RemoveTemporariesOnSignals() {
    // Threads writing at once install it one at a time.
    static std::mutex installing;
    const std::lock_guard hold(installing);
    for (size_t i = 0; i < std::size(kCleanedSignals); ++i) {
        struct sigaction current {};
        if (sigaction(kCleanedSignals[i], nullptr, &current) != 0) continue;
        // Already ours; or ignored, as under nohup, and then left so.
        if ((current.sa_flags & SA_SIGINFO) == 0 &&
            (current.sa_handler == RemoveLiveTemporariesAndDie || current.sa_handler == SIG_IGN))
            continue;
        struct sigaction ours {};
        ours.sa_handler = RemoveLiveTemporariesAndDie;
        sigfillset(&ours.sa_mask);
        previousActions[i] = current;
        sigaction(kCleanedSignals[i], &ours, nullptr);
    }
}

bool OutputFolder::Open(const std::string& path, std::string& reason) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = errno == ENOTDIR ? "something that is not a folder stands in its place" : SystemReason(errno);
        return false;
    }
    handle_ = fd;
    path_ = path;
    return true;
}

void OutputFolder::Close() {
    if (handle_ != kNoFile) ::close(Fd(handle_));
    handle_ = kNoFile;
}

bool OutputFolder::TakeAlone() { return handle_ != kNoFile && ::flock(Fd(handle_), LOCK_EX | LOCK_NB) == 0; }

void OutputFolder::Share() {
    // Turns a claim taken alone into a shared one, or joins the runs that
    // share the folder. While another run holds the folder alone, it is
    // cleaning up: this run waits for it before its first write, so that
    // the clean-up never takes this run's files for a killed run's.
    if (handle_ == kNoFile || ::flock(Fd(handle_), LOCK_SH | LOCK_NB) == 0) return;
    while (::flock(Fd(handle_), LOCK_SH) != 0 && errno == EINTR) {
    }
}

void OutputFolder::List(const std::function<void(std::string_view name, bool regular)>& seen) const {
    if (handle_ == kNoFile) return;
    const int fd = ::openat(Fd(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(Fd(handle_), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        seen(name, regular);
    }
    ::closedir(dir);
}

bool OutputFolder::RemoveName(std::string_view name) const {
    return ::unlinkat(Fd(handle_), std::string(name).c_str(), 0) == 0;
}

bool OutputFolder::Remove(std::string_view name, std::string& reason) const {
    if (RemoveName(name)) return true;
    reason = SystemReason(errno);
    return false;
}

bool OutputFolder::Sync(std::string& reason) const {
    if (handle_ == kNoFile || ::fsync(Fd(handle_)) == 0) return true;
    reason = "its folder could not be synced: " + SystemReason(errno);
    return false;
}

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Create(const std::string& path, std::string& reason) {
    Abandon();
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!own_.Open(folder, reason)) {
        reason = "its folder could not be opened: " + reason;
        return false;
    }
    return Create(own_, slash == std::string::npos ? path : path.substr(slash + 1), reason);
}

// Makes a named temporary file for name in the folder, exclusively and never
// through a link, with its entry in the table of the files a signal
// removes. Returns the descriptor, or -1 with errno.
int ReplacingFile::CreateNamed(const OutputFolder& folder, const std::string& name, std::string& temporary) {
    RemoveTemporariesOnSignals();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        temporary = TemporaryNameFor(name);
        // The signals wait from the create until the file is in the table,
        // so that the table only ever names files of this run, and every one
        // of them. O_NONBLOCK: nothing here may wait, whatever the folder holds.
        const SignalsHeld held;
        slot_ = TakeSlot(Fd(folder.Handle()), temporary);
        const int fd = ::openat(Fd(folder.Handle()), temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
        const int error = errno;
        SettleSlot(slot_, fd >= 0);
        if (fd >= 0) return fd;
        errno = error;
        if (error != EEXIST) break;
    }
    return -1;
}

bool ReplacingFile::Create(const OutputFolder& folder, const std::string& name, std::string& reason) {
    if (&folder != &own_) {
        Abandon();
        own_.Close();
    }
    int fd = -1;
    std::string temporary;
#if defined(O_TMPFILE)
    // An unnamed file in the folder, given its name by Commit: no other name
    // ever stands for it, and a run that ends leaves nothing behind. Where
    // the file system refuses (EOPNOTSUPP, or EISDIR and EINVAL where the
    // system predates it) the folder keeps to named files from then on.
    if (!folder.unnamedRefused_.load(std::memory_order_relaxed)) {
        fd = ::openat(Fd(folder.Handle()), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
            folder.unnamedRefused_.store(true, std::memory_order_relaxed);
    }
#endif
    // Any other failure of an unnamed file is told as the named file's.
    if (fd < 0) fd = CreateNamed(folder, name, temporary);
    if (fd < 0) {
        reason = "its temporary file could not be created: " + SystemReason(errno);
        return false;
    }
    handle_ = fd;
    folder_ = &folder;
    name_ = name;
    temporary_ = std::move(temporary);
    writeError_.clear();
    used_ = 0;
    return true;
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
    if (DurableWrites() && ::fdatasync(fd) != 0) {
        reason = "its bytes could not be synced: " + SystemReason(errno);
        ::close(fd);
        Abandon();
        return false;
    }
    const int folder = Fd(folder_->Handle());
    if (temporary_.empty()) {
        // The unnamed file: closed once it has its name (a file system that
        // has unnamed files tells a failed write at the write itself).
        const bool named = LinkUnnamed(fd, folder, reason);
        ::close(fd);
        if (!named) return false;
        return !DurableWrites() || folder_ != &own_ || own_.Sync(reason);
    }
    if (::close(fd) != 0) {
        reason = SystemReason(errno);
        Abandon();
        return false;
    }
    if (::renameat(folder, temporary_.c_str(), folder, name_.c_str()) != 0) {
        reason = errno == EISDIR ? "a folder stands in its place" : SystemReason(errno);
        Abandon();
        return false;
    }
    // The name is gone from the folder: a signal from here on has nothing to remove.
    FreeSlot(slot_);
    temporary_.clear();
    return !DurableWrites() || folder_ != &own_ || own_.Sync(reason);
}

namespace {

// Set once linkat refused AT_EMPTY_PATH (it asks for a privilege that most
// runs lack): the files are linked through /proc from then on.
std::atomic<bool> emptyPathRefused{false};

// Gives the unnamed file at fd the name `name` in folder, where nothing
// stands at it: through the descriptor itself (AT_EMPTY_PATH) where the
// system lets the run, else through its /proc entry. Returns 0, or errno.
int LinkUnnamedAt(int fd, int folder, const char* name) {
#if defined(AT_EMPTY_PATH)
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM) return errno;
        emptyPathRefused.store(true, std::memory_order_relaxed);
    }
#endif
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

}  // namespace

bool ReplacingFile::LinkUnnamed(int fd, int folder, std::string& reason) {
    int error = LinkUnnamedAt(fd, folder, name_.c_str());
    if (error == 0) return true;
    if (error == EEXIST) {
        // Something stands at the name: the file takes a temporary name, and
        // the rename puts it in place, so that what stood there stays until
        // the new file is whole at its name.
        RemoveTemporariesOnSignals();
        std::string temporary;
        for (int attempt = 0; attempt < kCreateAttempts && error == EEXIST; ++attempt) {
            temporary = TemporaryNameFor(name_);
            const SignalsHeld held;
            slot_ = TakeSlot(folder, temporary);
            error = LinkUnnamedAt(fd, folder, temporary.c_str());
            SettleSlot(slot_, error == 0);
        }
        if (error == 0) {
            if (::renameat(folder, temporary.c_str(), folder, name_.c_str()) == 0) {
                FreeSlot(slot_);
                return true;
            }
            error = errno;
            ::unlinkat(folder, temporary.c_str(), 0);
            FreeSlot(slot_);
            reason = error == EISDIR ? "a folder stands in its place" : SystemReason(error);
            return false;
        }
    }
    reason = SystemReason(error);
    return false;
}

void ReplacingFile::Abandon() {
    if (handle_ != kNoFile) ::close(Fd(handle_));
    handle_ = kNoFile;
    if (!temporary_.empty() && folder_ != nullptr) ::unlinkat(Fd(folder_->Handle()), temporary_.c_str(), 0);
    FreeSlot(slot_);
    temporary_.clear();
    used_ = 0;
}
