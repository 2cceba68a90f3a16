/*
 * Collects one line of standard input byte by byte, whatever its length.
 */
#include "platform/script_line.h"

#include <cstdio>

std::optional<std::string> ReadScriptLine() {
    std::string line;
    int c;
    bool any = false;
    while ((c = std::getc(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    // A bare "\n" sets `any` too, so an empty line gives "", not nullopt.
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}
