/*
 * Decodes a list of image files with one run of a Python script and splits its output into one
 * ReferenceImage per path. The output is a sequence of records in the order of the paths: a text
 * line, then raw pixels unless the line is a refusal.
 */
#include "support/reference_reader.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "support/run_program.h"

std::vector<ReferenceImage> ReferenceDecode(const std::vector<std::string>& paths) {
    std::string command = "/usr/bin/python3 '" + SourcePath("tests/support/reference_decode.py") + "'";
    for (const std::string& path : paths) command += " '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run python3");
    std::string out;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pclose(pipe) != 0)
        throw std::runtime_error("the reference readers failed: are python3-pil and imagemagick installed?");

    std::vector<ReferenceImage> images;
    // Start of the next record; it must move past exactly what a record holds, or the later ones
    // are misread.
    size_t at = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const size_t end = out.find('\n', at);
        if (end == std::string::npos) throw std::runtime_error("PIL's output ends early");
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        ReferenceImage image;
        // A refusal is the line alone, with no pixels to skip.
        if (line.rfind("unsupported", 0) == 0) {
            image.refusal = line;
        } else {
            std::istringstream(line) >> image.width >> image.height >> image.reader;
            // Pixels are taken by count, not up to a newline, since a pixel byte may itself be
            // 0x0A.
            const size_t bytes = static_cast<size_t>(image.width) * image.height * 4;
            image.rgba = out.substr(at, bytes);
            at += bytes;
        }
        images.push_back(std::move(image));
    }
    return images;
}
