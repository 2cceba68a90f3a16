// File access on Windows: file handles, reads at an offset, the output
// folder held open, and the exclusive create of the safe write in a private
// folder inside it, renamed through its own open handle onto its name.
#include <windows.h>

#include <cstring>
#include <vector>

#include "system/file_access.h"

namespace {

constexpr int kCreateAttempts = 100;
// Standard input is copied this much at a time.
constexpr size_t kCopyChunkBytes = size_t{1} << 20;
// ReadFile and WriteFile take a DWORD count: larger transfers go in pieces.
constexpr size_t kLargestPiece = size_t{1} << 30;

HANDLE Handle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

FileHandle Held(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

// The system's own words for an error code, without the closing full stop.
std::string SystemReason(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text != nullptr ? std::string(text, length) : "";
    LocalFree(text);
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(error) : reason;
}

// Writes every byte, in pieces a DWORD can count.
bool WriteAll(HANDLE file, const unsigned char* data, size_t size, std::string& reason) {
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(size < kLargestPiece ? size : kLargestPiece);
        DWORD written = 0;
        if (!WriteFile(file, data, piece, &written, nullptr)) {
            reason = SystemReason(GetLastError());
            return false;
        }
        if (written == 0) {
            reason = "the system took no more bytes";
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

// std::filesystem would read the bytes in the C runtime's locale instead of
// the code page that the A functions use.
std::filesystem::path SystemPath(const std::string& path) {
    if (path.empty()) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    return wide;
}

std::string SystemBytes(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// ------------------------------------------------------------ reading

ReadOnlyFile::~ReadOnlyFile() {
    if (IsOpen()) CloseHandle(::Handle(handle_));
}

bool ReadOnlyFile::Open(const std::string& path, std::string& reason) {
    // Backup semantics let a folder open too, so that Stat can say what the
    // name stands for, as on POSIX. Others may go on reading, writing or
    // renaming the file meanwhile.
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = SystemReason(GetLastError());
        return false;
    }
    if (IsOpen()) CloseHandle(::Handle(handle_));
    handle_ = Held(file);
    return true;
}

bool ReadOnlyFile::Stat(FileKind& kind, int64_t& size, std::string& reason) const {
    size = 0;
    if (GetFileType(Handle(handle_)) != FILE_TYPE_DISK) {
        kind = FileKind::Other;  // a pipe, a console or a device
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(Handle(handle_), &info)) {
        reason = SystemReason(GetLastError());
        return false;
    }
    kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return true;
}

bool ReadOnlyFile::ReadAt(void* into, size_t n, int64_t offset, size_t& got, std::string& reason) const {
    auto* out = static_cast<char*>(into);
    got = 0;
    while (got < n) {
        const DWORD piece = static_cast<DWORD>(n - got < kLargestPiece ? n - got : kLargestPiece);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
        DWORD read = 0;
        if (!ReadFile(Handle(handle_), out + got, piece, &read, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            reason = SystemReason(error);
            return false;
        }
        if (read == 0) break;  // the end of the file
        got += read;
        offset += read;
    }
    return true;
}

bool FileNumber(const std::string& path, bool followLast, uint64_t& device, uint64_t& file) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLast ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE opened = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, flags, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(opened, &info) != 0;
    CloseHandle(opened);
    if (!known) return false;
    device = info.dwVolumeSerialNumber;
    file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool ReadOnlyFile::OpenStandardInput(int64_t limit, std::string& reason) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
        reason = "there is no standard input";
        return false;
    }
    // A file given as standard input is copied too: its handle, duplicated,
    // cannot always be asked its size (under Wine it is an invalid handle).
    char folder[MAX_PATH + 1] = {};
    char name[MAX_PATH + 1] = {};
    if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "zzv", 0, name) == 0) {
        reason = "no temporary file could be made: " + SystemReason(GetLastError());
        return false;
    }
    // Removed by the system when the handle closes, however the run ends.
    const HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = "no temporary file could be made in " + std::string(folder) + ": " + SystemReason(GetLastError());
        DeleteFileA(name);
        return false;
    }
    std::vector<unsigned char> chunk(kCopyChunkBytes);
    int64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;  // the writer is done
            reason = SystemReason(error);
            CloseHandle(file);
            return false;
        }
        if (got == 0) break;
        total += got;
        if (total > limit) {
            reason = "it holds more than " + std::to_string(limit) + " bytes";
            CloseHandle(file);
            return false;
        }
        if (std::string why; !WriteAll(file, chunk.data(), got, why)) {
            reason = "its temporary copy could not be written: " + why;
            CloseHandle(file);
            return false;
        }
    }
    if (IsOpen()) CloseHandle(Handle(handle_));
    handle_ = Held(file);
    return true;
}

void AdviseLargePages(void* block, size_t size) {
    // Large pages need a privilege that a user's program does not hold.
    (void)block;
    (void)size;
}

// ------------------------------------------------------------ writing

// Ctrl+C ends a console program through the system, not a signal handler
// that could remove files: a file left then goes at the next run's clean-up.
void RemoveTemporariesOnSignals() {}

bool OutputFolder::Open(const std::string& path, std::string& reason) {
    Close();
    // Without FILE_SHARE_DELETE, nobody can rename or remove the folder (or
    // a folder above it) while it is open: its path keeps naming it.
    const HANDLE folder = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(path.c_str());
        const bool notFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        reason = notFolder ? "something that is not a folder stands in its place" : SystemReason(error);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(folder, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(folder);
        reason = "something that is not a folder stands in its place";
        return false;
    }
    handle_ = Held(folder);
    path_ = path;
    return true;
}

void OutputFolder::Close() {
    const std::lock_guard<std::mutex> hold(privateLock_);
    if (private_ != kNoFile) {
        CloseHandle(::Handle(private_));
        // Only an empty folder goes: one that still holds a file (a write
        // not ended) stays for the next run's clean-up.
        RemoveDirectoryA((path_ + "\\" + privateName_).c_str());
    }
    private_ = kNoFile;
    privateName_.clear();
    privateTried_ = false;
    if (handle_ != kNoFile) CloseHandle(::Handle(handle_));
    handle_ = kNoFile;
}

// Windows looks a new name up in its folder, which takes a search of the
// whole folder on some file systems (Wine's among them, whose names are
// matched without regard to case): a temporary file made beside the frames
// makes every frame pay for that twice. Made in a folder of its own, which
// holds one file at a time, it pays only for its rename.
const std::string& OutputFolder::PrivateFolder() const {
    const std::lock_guard<std::mutex> hold(privateLock_);
    if (privateTried_ || handle_ == kNoFile) return privateName_;
    privateTried_ = true;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::string name = TemporaryNameFor(std::string(kPrivateFolderStem));
        const std::string path = path_ + "\\" + name;
        if (!CreateDirectoryA(path.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
            return privateName_;  // the files are written in place
        }
        // Held open without sharing delete, so that no other run's clean-up
        // can remove it while this run writes through it. Between its create
        // and its open a clean-up may take it while empty: then another.
        const HANDLE folder =
            CreateFileA(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (folder == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) continue;
            RemoveDirectoryA(path.c_str());
            return privateName_;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(folder, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            CloseHandle(folder);  // something else stands there now: left alone
            return privateName_;
        }
        // Out of Explorer's view, as a name with a leading dot is elsewhere.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
        private_ = Held(folder);
        privateName_ = std::move(name);
        return privateName_;
    }
    return privateName_;
}

int OutputFolder::RemoveStalePrivateFolder(std::string_view name, const TargetNameTest& isTarget) const {
    if (const std::lock_guard<std::mutex> hold(privateLock_); name == privateName_) return 0;
    const std::string folder = path_ + "\\" + std::string(name);
    if (!IsFolder(folder)) return 0;  // a file, a link or a junction of that name is never entered
    int removed = 0;
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
            // A live run's file is open without sharing: it cannot be deleted.
            if ((found.dwFileAttributes & kinds) == 0 && IsTemporaryName(found.cFileName, isTarget) &&
                DeleteFileA((folder + "\\" + found.cFileName).c_str()))
                ++removed;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Only an empty folder that no live run holds open goes.
    RemoveDirectoryA(folder.c_str());
    return removed;
}

// A temporary file being written is open without sharing, so the system
// refuses to delete it while its writer holds it, up to its rename: a claim
// needs no lock.
bool OutputFolder::TakeAlone() { return handle_ != kNoFile; }
void OutputFolder::Share() {}

void OutputFolder::List(const std::function<void(std::string_view name, bool regular)>& seen) const {
    if (handle_ == kNoFile) return;
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string_view name = found.cFileName;
        if (name == "." || name == "..") continue;
        const DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
        seen(name, (found.dwFileAttributes & kinds) == 0);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

bool OutputFolder::RemoveName(std::string_view name) const {
    return DeleteFileA((path_ + "\\" + std::string(name)).c_str()) != 0;
}

bool OutputFolder::Remove(std::string_view name, std::string& reason) const {
    if (RemoveName(name)) return true;
    reason = SystemReason(GetLastError());
    return false;
}

// NTFS keeps its folders' changes in its journal: there is no fsync of a
// folder to ask for.
bool OutputFolder::Sync(std::string&) const { return true; }

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Create(const std::string& path, std::string& reason) {
    Abandon();
    const size_t slash = path.find_last_of(kPathSeparators);
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (folder.size() > 1 && folder.back() != ':' && folder[folder.size() - 2] != ':') folder.pop_back();
    if (!own_.Open(folder, reason)) {
        reason = "its folder could not be opened: " + reason;
        return false;
    }
    return Create(own_, slash == std::string::npos ? path : path.substr(slash + 1), reason);
}

bool ReplacingFile::Create(const OutputFolder& folder, const std::string& name, std::string& reason) {
    if (&folder != &own_) {
        Abandon();
        own_.Close();
    }
    DWORD error = ERROR_FILE_EXISTS;
    // In the folder's private folder, or beside the target when there is
    // none or the path through it is too long.
    const std::string& inside = folder.PrivateFolder();
    for (const bool inPrivate : {true, false}) {
        if (inPrivate && inside.empty()) continue;
        for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
            // Relative to the folder: "<private>\.<name>.tmp-XXXXXX" or ".<name>.tmp-XXXXXX".
            std::string temporary = TemporaryNameFor(inPrivate ? inside + "\\" + name : name);
            // CREATE_NEW makes a new file or fails: never through a link or a
            // reparse point standing at the name, never an existing file.
            // DELETE lets Commit rename it through this handle.
            const HANDLE file = CreateFileA((folder.Path() + "\\" + temporary).c_str(), GENERIC_WRITE | DELETE, 0,
                                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                handle_ = Held(file);
                folder_ = &folder;
                name_ = name;
                temporary_ = std::move(temporary);
                writeError_.clear();
                used_ = 0;
                return true;
            }
            error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        }
    }
    reason = "its temporary file could not be created: " + SystemReason(error);
    return false;
}

bool ReplacingFile::WriteOut(FileHandle handle, const unsigned char* data, size_t size, std::string& reason) {
    return WriteAll(Handle(handle), data, size, reason);
}

namespace {

// Renames the open file onto target, replacing what stands there, through
// its own handle: it stays open, and so safe from another run's clean-up,
// until it has its name.
bool RenameOpenFile(HANDLE file, const std::string& target) {
    const std::filesystem::path wide = SystemPath(target);
    const std::wstring& name = wide.native();
    const size_t bytes = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<unsigned char> block(bytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(bytes)) != 0;
}

}  // namespace

bool ReplacingFile::Commit(std::string& reason) {
    if (handle_ == kNoFile) {
        reason = "no file is being written";
        return false;
    }
    const bool flushed = writeError_.empty() && Flush();
    const HANDLE file = Handle(handle_);
    if (!flushed) {
        reason = writeError_;
        Abandon();
        return false;
    }
    if (DurableWrites() && !FlushFileBuffers(file)) {
        reason = "its bytes could not be synced: " + SystemReason(GetLastError());
        Abandon();
        return false;
    }
    // The rename replaces the name itself: a symbolic link, a junction or a
    // hard link standing there is replaced, never written through.
    const std::string target = folder_->Path() + "\\" + name_;
    if (!RenameOpenFile(file, target)) {
        const DWORD error = GetLastError();
        reason = IsFolder(target) ? "a folder stands in its place" : SystemReason(error);
        Abandon();
        return false;
    }
    handle_ = kNoFile;
    temporary_.clear();
    const bool closed = CloseHandle(file) != 0;
    if (!closed) reason = SystemReason(GetLastError());
    // A file written on its own leaves no private folder behind.
    if (folder_ == &own_) own_.Close();
    return closed;
}

void ReplacingFile::Abandon() {
    if (handle_ != kNoFile) {
        // Marked for deletion while still open: no other run can take the
        // name meanwhile, and the file goes when its handle closes.
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        SetFileInformationByHandle(Handle(handle_), FileDispositionInfo, &dispose, sizeof dispose);
        CloseHandle(::Handle(handle_));
    }
    handle_ = kNoFile;
    if (!temporary_.empty() && folder_ != nullptr) DeleteFileA((folder_->Path() + "\\" + temporary_).c_str());
    temporary_.clear();
    used_ = 0;
    if (folder_ == &own_) own_.Close();
}
