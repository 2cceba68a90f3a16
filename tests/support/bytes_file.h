// Bytes as a file open for reading, the way the readers get a sheet: written
// to a fresh file in the system's temporary folder, which goes again with
// the object. Works alike on every system.
#pragma once

#include <memory>
#include <string>

#include "system/file_access.h"

class BytesFile {
public:
    explicit BytesFile(const std::string& bytes);
    ~BytesFile();
    BytesFile(const BytesFile&) = delete;
    BytesFile& operator=(const BytesFile&) = delete;

    const ReadOnlyFile& file() const { return *file_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<ReadOnlyFile> file_;
};

// A fresh empty folder in the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
