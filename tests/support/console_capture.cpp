/*
 * Swaps run.Console for a temporary file, and puts the previous stream back before closing that
 * file.
 */
#include "support/console_capture.h"

ConsoleCapture::ConsoleCapture(RunState& run) : run_(run), file_(std::tmpfile()), previous_(run.Console) {
    run_.Console = file_;
}

ConsoleCapture::~ConsoleCapture() {
    run_.Console = previous_;
    std::fclose(file_);
}

std::string ConsoleCapture::Text() {
    std::fflush(file_);
    // Reading on to the end leaves the position there, so later output is appended and another
    // call returns the whole text again.
    std::rewind(file_);
    std::string text;
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text.push_back(static_cast<char>(c));
    return text;
}
