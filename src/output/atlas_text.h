// Pieces of text that several atlas formats write alike: numbers, JSON
// strings and rectangles, each the same bytes on every machine.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Keys stay in the order they were set, as engines' own exporters write them.
using AtlasJson = nlohmann::ordered_json;

// Appends the decimal digits of value.
inline void AppendNumber(std::string& out, int64_t value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

// Appends the shortest decimal that reads back as value ("0.5", "1").
inline void AppendFraction(std::string& out, double value) {
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

// Appends text as a JSON string, quotes included; bytes that are not UTF-8
// become U+FFFD.
inline void AppendJsonString(std::string& out, std::string_view text) {
    bool plain = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') plain = false;
    }
    if (plain) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    out += AtlasJson(std::string(text)).dump(-1, ' ', false, AtlasJson::error_handler_t::replace);
}

// Appends {"x":X,"y":Y,"w":W,"h":H}.
inline void AppendRect(std::string& out, int64_t x, int64_t y, int64_t w, int64_t h) {
    out += R"({"x":)";
    AppendNumber(out, x);
    out += R"(,"y":)";
    AppendNumber(out, y);
    out += R"(,"w":)";
    AppendNumber(out, w);
    out += R"(,"h":)";
    AppendNumber(out, h);
    out += '}';
}
