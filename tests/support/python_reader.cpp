/*
 * Runs Python scripts through the shell and hands back their output as a string. RunPython writes
 * the script to a file, quotes the arguments and collects what is printed; ReadPicture uses it
 * with a short PIL script whose hex output it turns into pixels. Hex keeps the pixel data free of
 * whitespace, so a stream can split it from the size.
 */
#include "support/python_reader.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "support/bmp_builder.h"
#include "support/run_program.h"

namespace {

// A single quote cannot be escaped inside single quotes, so it closes them, adds \' and reopens:
// it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Debian's Python 3, which has PIL (python3-pil).
const std::string& Python() {
    static const std::string python = ZUVAVO_PYTHON;
    return python;
}

}  // namespace

std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
    // Made once and shared by later calls, each of which overwrites script.py, so calls must not
    // overlap.
    static const std::string folder = MakeTempDir();
    const std::string file = folder + "/script.py";
    WriteFileBytes(file, script);
    std::string command = Python() + " " + Quoted(file);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("could not start python3");
    std::string out;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pclose(pipe) != 0) throw std::runtime_error("python3 failed: " + command + "\n" + out);
    return out;
}

Picture ReadPicture(const std::string& path) {
    const std::string out = RunPython(
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('RGBA')\n"
        "print(im.width, im.height, im.tobytes().hex())\n",
        {path});
    std::istringstream in(out);
    Picture picture;
    std::string hex;
    in >> picture.width >> picture.height >> hex;
    // Eight hex digits are one pixel: ff000080 becomes 0xFF000080, red in the top byte.
    for (size_t at = 0; at + 8 <= hex.size(); at += 8) {
        picture.pixels.push_back(static_cast<uint32_t>(std::stoul(hex.substr(at, 8), nullptr, 16)));
    }
    // Catches output that was cut short or could not be parsed.
    if (picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
        throw std::runtime_error("unexpected picture data from " + path);
    }
    return picture;
}
