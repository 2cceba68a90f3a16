/*
 * Makes temporary files and folders that last as long as the object owning them. Both classes take
 * an unused name from FreshPath, create the entry in the constructor and delete it in the
 * destructor, where errors are swallowed so that cleaning up does not throw.
 */
#include "support/bytes_file.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A name in the temporary folder that nothing holds yet.
fs::path FreshPath(const char* prefix) {
    // Seeded once per process, so successive calls go on through one sequence and do not start it
    // again.
    static std::mt19937_64 pick(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = fs::temp_directory_path() / (prefix + std::to_string(pick()));
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // taken name.
        if (!fs::exists(fs::symlink_status(path, error))) return path;
    }
    throw std::runtime_error("no free name in the temporary folder");
}

}  // namespace

BytesFile::BytesFile(const std::string& bytes) : path_(FreshPath("zuvavo-bytes-").string()) {
    {
        // The inner scope closes the stream before the same path is opened for reading.
        std::ofstream out(path_, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + path_);
    }
    file_ = std::make_unique<ReadOnlyFile>();
    std::string reason;
    if (!file_->Open(path_, reason)) throw std::runtime_error("cannot open " + path_ + ": " + reason);
}

BytesFile::~BytesFile() {
    file_.reset();  // closed first: Windows removes no open file
    std::error_code ignored;
    fs::remove(path_, ignored);
}

TempFolder::TempFolder() : path_(FreshPath("zuvavo-folder-").generic_string()) {
    // create_directory gives false for a folder that already exists, so the destructor's
    // remove_all only meets a folder made here.
    if (!fs::create_directory(path_)) throw std::runtime_error("cannot make " + path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}
