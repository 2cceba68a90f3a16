// File access on Windows: file handles, reads at an offset, and the
// exclusive create and MoveFileExA of the safe write.
#include <windows.h>

#include <cstring>

#include "system/file_access.h"

namespace {

constexpr int kCreateAttempts = 100;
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

// A temporary file being written is open without sharing, so the system
// refuses to delete it while its writer holds it: a claim needs no lock.
bool FolderClaim::TakeAlone(const std::string&) { return true; }
void FolderClaim::Share() {}
void FolderClaim::Release() {}

// ------------------------------------------------------------ reading

ReadOnlyFile::~ReadOnlyFile() {
    if (IsOpen()) CloseHandle(Handle(handle_));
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
    if (IsOpen()) CloseHandle(Handle(handle_));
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

void AdviseLargePages(void* block, size_t size) {
    // Large pages need a privilege that a user's program does not hold.
    (void)block;
    (void)size;
}

// ------------------------------------------------------------ writing

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Create(const std::string& path, std::string& reason) {
    Abandon();
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::string temporary = TemporaryNameFor(path);
        // CREATE_NEW makes a new file or fails: never through a link or a
        // reparse point standing at the name, never an existing file.
        const HANDLE file =
            CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = Held(file);
            path_ = path;
            temporary_ = std::move(temporary);
            writeError_.clear();
            used_ = 0;
            return true;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    reason = "its temporary file could not be created: " + SystemReason(error);
    return false;
}

bool ReplacingFile::WriteOut(FileHandle handle, const unsigned char* data, size_t size, std::string& reason) {
    return WriteAll(Handle(handle), data, size, reason);
}

bool ReplacingFile::Commit(std::string& reason) {
    if (handle_ == kNoFile) {
        reason = "no file is being written";
        return false;
    }
    const bool flushed = writeError_.empty() && Flush();
    const HANDLE file = Handle(handle_);
    handle_ = kNoFile;
    if (!flushed) {
        CloseHandle(file);
        reason = writeError_;
        Abandon();
        return false;
    }
    if (!CloseHandle(file)) {
        reason = SystemReason(GetLastError());
        Abandon();
        return false;
    }
    // The rename replaces the name itself: a symbolic link, a junction or a
    // hard link standing there is replaced, never written through.
    if (!MoveFileExA(temporary_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        reason = IsFolder(path_) ? "a folder stands in its place" : SystemReason(error);
        Abandon();
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::Abandon() {
    if (handle_ != kNoFile) CloseHandle(Handle(handle_));
    handle_ = kNoFile;
    if (!temporary_.empty()) DeleteFileA(temporary_.c_str());
    temporary_.clear();
    used_ = 0;
}
