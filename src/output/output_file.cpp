#include "output/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A new file beside the target, renamed onto it once it is written whole.
class WholeFile {
public:
    ~WholeFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!temporary_.empty()) std::remove(temporary_.c_str());
    }

    bool Create(const std::string& path, std::string& reason) {
        path_ = path;
        temporary_ = path + ".tmp";
        file_ = std::fopen(temporary_.c_str(), "wbx");
        if (file_ == nullptr) {
            reason = std::strerror(errno);
            temporary_.clear();
            return false;
        }
        return true;
    }

    bool Write(const void* data, size_t size) {
        if (std::fwrite(data, 1, size, file_) == size) return true;
        if (error_.empty()) error_ = std::strerror(errno);
        return false;
    }

    bool Commit(std::string& reason) {
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!closed || !error_.empty()) {
            reason = error_.empty() ? std::strerror(errno) : error_;
            return false;
        }
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
            reason = std::strerror(errno);
            return false;
        }
        temporary_.clear();
        return true;
    }

    const std::string& WriteError() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_, temporary_, error_;
};

}  // namespace

bool WriteOutputFile(RunState& run, const char* what, const std::string& path, const Encoder& encode) {
    std::fprintf(run.Console, " -> Writing the %s \"%s\"...   ", what, path.c_str());
    std::string reason;
    WholeFile file;
    if (file.Create(path, reason)) {
        reason = encode([&file](const void* data, size_t size) { return file.Write(data, size); });
        if (!file.WriteError().empty()) reason = file.WriteError();
        if (reason.empty()) file.Commit(reason);
    }
    if (reason.empty()) {
        std::fputs("Complete\n", run.Console);
        return true;
    }
    std::fprintf(run.Console, "Failed (%s)\n", reason.c_str());
    if (run.Errors != nullptr) std::fprintf(run.Errors, "ZazoveVur: %s: could not write the %s (%s)\n", path.c_str(), what, reason.c_str());
    return false;
}
