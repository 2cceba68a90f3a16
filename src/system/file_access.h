// The file operations the core needs: reading the sheet, making a folder,
// and writing a file so that its name never stands for a half-written file.
//
// One implementation per system (file_access_posix.cpp); this header names
// no system type. Paths are byte strings as the system takes them. Every
// failure comes back with the system's reason in words ("No such file or
// directory"), for the line that tells the user why.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#ifdef _WIN32
#include <mutex>
#endif
#include <string>
#include <string_view>

// The system's rules for names: what ends a folder's name in a path, whether
// two names that differ only in case name one file (Windows, macOS), and the
// device that takes any bytes and keeps none.
#ifdef _WIN32
inline constexpr char kPathSeparators[] = "/\\";
inline constexpr bool kNamesIgnoreCase = true;
inline constexpr char kNullDevice[] = "NUL";
#else
inline constexpr char kPathSeparators[] = "/";
#ifdef __APPLE__
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr bool kNamesIgnoreCase = false;
#endif
inline constexpr char kNullDevice[] = "/dev/null";
#endif

// A system file handle held as an integer: a descriptor, or a HANDLE.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum class FileKind { Regular, Folder, Other };

// A file open for reading only; closed when the object goes.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    // Takes over a handle opened elsewhere (a test's memory file).
    explicit ReadOnlyFile(FileHandle handle) : handle_(handle) {}
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens path for reading only. A FIFO or a device opens without waiting
    // and never becomes the controlling terminal; what it is, is for Stat.
    bool Open(const std::string& path, std::string& reason);
    bool IsOpen() const { return handle_ != kNoFile; }

    // What the open file is, and its size in bytes.
    bool Stat(FileKind& kind, int64_t& size, std::string& reason) const;

    // Reads up to n bytes from offset, going on after short reads; stops
    // early only at the end of the file. got says how many were read. False
    // on a read error, with reason.
    bool ReadAt(void* into, size_t n, int64_t offset, size_t& got, std::string& reason) const;

    // Standard input as a file that reads at any offset, as often as a
    // reader likes. On POSIX a regular file at its start is read where it
    // is; anything else (a pipe, a socket, a device) is read to its end into
    // an unnamed temporary file in the system's temporary folder, removed
    // when the object goes. False when it holds more than limit bytes,
    // cannot be read or no temporary file can be made, with reason.
    bool OpenStandardInput(int64_t limit, std::string& reason);

private:
    FileHandle handle_ = kNoFile;
};

// Asks for a large block to be backed by large pages where the system can:
// a large sheet then takes hundreds of page faults instead of a hundred
// thousand, and releasing it is as quick. Only a hint; nothing changes when
// it is not taken.
void AdviseLargePages(void* block, size_t size);

// The path as std::filesystem takes it, from the bytes the system's own
// calls take (on Windows, text in the active code page), and back.
std::filesystem::path SystemPath(const std::string& path);
std::string SystemBytes(const std::filesystem::path& path);

// What a path names, to tell whether two paths name one file.
struct FileIdentity {
    // Where something stands at the path: its device (on Windows the
    // volume's serial number) and its number there (the file index).
    bool exists = false;
    uint64_t device = 0, file = 0;
    // The absolute path with ".", ".." and the links on the way resolved, as
    // far as it exists (in lower case where names ignore case).
    std::string canonical;
};

// The identity of path. followLast: whether a link at its last name counts
// as what it leads to (a sheet read through it, a folder written into) or
// as itself (an output, whose rename replaces the link).
FileIdentity IdentityOf(const std::string& path, bool followLast);

// Whether two identities are of one file: one device and number, or one
// canonical path.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The device and number of what stands at path (one implementation a
// system); false when nothing does.
bool FileNumber(const std::string& path, bool followLast, uint64_t& device, uint64_t& file);

// Makes the folder and those above it (0777 less the umask). An existing
// folder, or a link to one, is fine as it is.
bool MakeFolder(const std::string& path, std::string& reason);

// Removes the file at path: the name itself, a link and never its target;
// a folder is never removed.
bool RemoveFile(const std::string& path, std::string& reason);

// Where the bytes of an output go (a frame, the atlas, the preview): a file
// being written, or memory in a test.
// After a failed Write the sink keeps failing.
class ByteSink {
public:
    virtual bool Write(const void* data, size_t size) = 0;

protected:
    ~ByteSink() = default;
};

// Which target names (without folder) a caller writes: only their temporary
// files are ever taken for stale ones. It is handed the part that the
// temporary name shows (TemporaryStem of the target's name).
using TargetNameTest = std::function<bool(std::string_view name)>;

// A folder that a run writes files into, held open from its first write to
// its last. Every file is made, renamed and removed through this handle on
// POSIX (openat, renameat, unlinkat), so that a link put at the folder's
// name mid-run cannot send part of the run's files elsewhere. On Windows
// the files are named by path, and the open handle, which shares no delete,
// keeps the folder from being renamed or removed until the run lets it go.
//
// The folder is also the run's claim on it, so that a run starting beside a
// live one never takes the live run's temporary files for a killed run's.
// TakeAlone claims the folder for this run alone, and says whether it
// could: no other run holds a claim there. Only then are the temporary
// files standing there a gone run's. Share then lets later runs claim the
// folder beside this one; while another run holds it alone (to clean up,
// which is short) it waits for it. On Windows the claim needs no lock: a
// temporary file being written is open without sharing, and the run's
// private folder that holds it open without sharing delete, so that no
// other run can delete either.
class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder() { Close(); }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Opens the folder at path, following a link standing at its name.
    bool Open(const std::string& path, std::string& reason);
    bool IsOpen() const { return handle_ != kNoFile; }
    void Close();
    // The path as it was given, for messages.
    const std::string& Path() const { return path_; }
    FileHandle Handle() const { return handle_; }

    bool TakeAlone();
    void Share();

    // Removes the temporary files that a run killed mid-write left here:
    // regular files whose name IsTemporaryName with isTarget, here or in a
    // private folder of a gone run (whose name is TemporaryNameFor
    // kPrivateFolderStem), and nothing else; such a folder goes too once
    // empty. Returns how many files were removed. Only after TakeAlone: otherwise
    // they may be another live run's.
    int RemoveStaleTemporaries(const TargetNameTest& isTarget) const;

    // Removes the file `name` of the folder; false, with the system's
    // reason, when it cannot.
    bool Remove(std::string_view name, std::string& reason) const;

    // Calls seen(name, isRegularFile) for each name in the folder.
    void List(const std::function<void(std::string_view name, bool regular)>& seen) const;

    // Makes the renames done in the folder durable (its own fsync); false,
    // with reason, when the system cannot.
    bool Sync(std::string& reason) const;

private:
    // Removes the file `name` of the folder (one implementation a system).
    bool RemoveName(std::string_view name) const;
#ifdef _WIN32
    // Removes what a killed run left in the private folder `name` of this
    // folder: its temporary files whose target name isTarget accepts, then
    // the folder itself once it is empty. Returns how many files went.
    int RemoveStalePrivateFolder(std::string_view name, const TargetNameTest& isTarget) const;
    // The private folder that the temporary files are written in on Windows
    // (see ReplacingFile), made on the first write and removed at Close; ""
    // when none could be made, and the files are then written in place.
    const std::string& PrivateFolder() const;
#endif

    FileHandle handle_ = kNoFile;
    std::string path_;
#ifdef _WIN32
    // Guards the private folder's making: files of one folder may be
    // written from several threads.
    mutable std::mutex privateLock_;
    mutable FileHandle private_ = kNoFile;
    mutable std::string privateName_;
    mutable bool privateTried_ = false;
#endif
    // Set once the folder's file system refused an unnamed file: its files
    // are then made under temporary names.
    mutable std::atomic<bool> unnamedRefused_{false};
    // Writes through PrivateFolder and unnamedRefused_.
    friend class ReplacingFile;
};

// Whether every file that a ReplacingFile commits is first made durable: its
// bytes on the disk before the rename (fdatasync), and the rename itself
// once its folder is synced (OutputFolder::Sync; a ReplacingFile that opened
// its folder itself syncs it at Commit). Off by default: a name then only
// ever stands for a complete file, but after a power loss a file replaced
// just before may be lost. Set once by the run, from --sync.
void SetDurableWrites(bool durable);
bool DurableWrites();

// Where the run's own temporary files go when it is ended by SIGINT or
// SIGTERM: each file being written is removed, then the signal ends the run
// as it would have (its default action), after any handler that stood
// before. Installed by the first ReplacingFile::Create; nothing on Windows.
void RemoveTemporariesOnSignals();

// A file written whole or not at all. The bytes go into a new file in the
// target's folder that no name stands for yet (O_TMPFILE, where the system
// and the folder's file system have it) or a new temporary file (created
// exclusively, never through a link); either takes mode 0666 less the
// umask. Commit gives it the target's name: an unnamed file is linked to
// it, or where something stands there, linked to a temporary name that is
// then renamed onto the target; a named one is renamed onto it. On Windows
// the temporary file is made in a private folder inside the target's
// folder instead (created exclusively, held open so that no other run
// removes it, and hidden), which keeps each new name from costing a search
// of the whole target folder; when that folder cannot be made, or the path
// would be too long, the file is made beside its target as elsewhere. That
// replaces whatever name stands there, a link itself and never its target,
// and fails on a folder. Unless Commit succeeds, the file goes: a failure
// leaves the target exactly as it was. Files of one folder may be written
// by several threads at once, each through its own object.
//
// One object can write many files in turn (Create, Write..., Commit), and
// then keeps its buffer from one to the next.
class ReplacingFile final : public ByteSink {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The file `name` (without folder) in an open folder, which must stay
    // open until Commit or Abandon.
    bool Create(const OutputFolder& folder, const std::string& name, std::string& reason);
    // The file at path, in a folder that it opens itself.
    bool Create(const std::string& path, std::string& reason);
    bool Write(const void* data, size_t size) override;
    // Closes the temporary file and renames it onto the target.
    bool Commit(std::string& reason);
    // Removes the temporary file; the target stays as it was.
    void Abandon();

    // Why the first failed Write failed.
    const std::string& WriteError() const { return writeError_; }

private:
    bool Flush();
    // Writes every byte to the open file (one implementation a system).
    static bool WriteOut(FileHandle handle, const unsigned char* data, size_t size, std::string& reason);
#ifndef _WIN32
    // The named temporary file, and the name given to an unnamed one.
    int CreateNamed(const OutputFolder& folder, const std::string& name, std::string& temporary);
    bool LinkUnnamed(int fd, int folder, std::string& reason);
#endif

    FileHandle handle_ = kNoFile;
    const OutputFolder* folder_ = nullptr;  // where the file is being written
    OutputFolder own_;                      // the folder of Create(path)
    std::string name_, temporary_, writeError_;
    int slot_ = -1;  // its entry among the files a signal removes
    // Small writes are gathered here; large ones go straight to the file.
    std::unique_ptr<unsigned char[]> buffer_;
    size_t used_ = 0;
};

// The longest name (without folder) that a temporary file gets: the
// shortest NAME_MAX of the file systems in use, 255 bytes.
inline constexpr size_t kLongestTemporaryName = 255;

// The name that a private folder of temporary files shows, as a target's
// name would: its full name is TemporaryNameFor(kPrivateFolderStem).
inline constexpr std::string_view kPrivateFolderStem = "ZazoveVur";

// The temporary name for a file: "." + its name + ".tmp-" + six letters or
// digits, in the same folder. The leading dot keeps it apart from every name
// a target can have, and out of ordinary listings. A name too long for that
// to fit kLongestTemporaryName is cut to the bytes that fit (TemporaryStem).
std::string TemporaryNameFor(const std::string& path);

// The part of a target's name (without folder) that its temporary names
// show: the name itself, or its first bytes when it is long.
std::string_view TemporaryStem(std::string_view name);

// Whether name (without folder) has the form of a temporary file whose
// target name isTarget accepts.
bool IsTemporaryName(std::string_view name, const TargetNameTest& isTarget);
