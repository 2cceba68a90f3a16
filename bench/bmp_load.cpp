// Times the BMP loader per pixel on one picture in several forms: 24-bit,
// 8- and 4-bit palettes, RLE8 and RLE4, and 16- and 32-bit pixels.
//
//   bench_bmp_load SHEET.bmp RUNS DIR
//
// SHEET is a bench sheet (make_bench_sheet). Its colours are cut down to 16
// so that every form holds the same picture: the background stays, every
// other colour becomes one of 15 inks by a hash of it. Each form is written
// into DIR (use a tmpfs) and loaded RUNS times through the program's own
// reader, each time into a fresh Bitmap; every form but 16-bit (whose 5- and
// 6-bit channels cannot hold the colours) must give the 24-bit form's Bitmap. Writes DIR/bmp-load.md (the table) and
// DIR/bmp-load-targets.md (a line per form: per pixel at most the 24-bit
// load's).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "sheet/sheet_loader.h"
#include "support/bmp_builder.h"
#include "support/bmp_variants.h"

namespace {

// The 16 colours: the background, then 15 inks far from it and each other.
std::vector<Rgba> Palette(const Rgba& background) {
    std::vector<Rgba> colours{background};
    for (uint32_t i = 1; colours.size() < 16; ++i) {
        const Rgba c{static_cast<uint8_t>(i * 97), static_cast<uint8_t>(i * 57), static_cast<uint8_t>(i * 181)};
        if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
    return colours;
}

struct Form {
    const char* label;
    BmpVariant variant;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_bmp_load SHEET.bmp RUNS DIR\n");
        return 2;
    }
    const std::string dir = argv[3];
    const int runs = std::max(1, std::atoi(argv[2]));

    // The sheet, through the program's reader.
    RunState sheet;
    std::string refusal;
    {
        ReadOnlyFile file;
        refusal = file.Open(argv[1], refusal) ? ReadSheet(sheet, file) : "cannot be opened: " + refusal;
    }
    if (!refusal.empty()) {
        std::fprintf(stderr, "bench_bmp_load: %s: %s\n", argv[1], refusal.c_str());
        return 1;
    }
    Picture picture(sheet.SheetWidth(), sheet.SheetHeight());
    const auto* pixels = reinterpret_cast<const unsigned char*>(sheet.Bitmap);
    const Rgba background{pixels[3], pixels[2], pixels[1]};
    const std::vector<Rgba> palette = Palette(background);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const unsigned char* p = pixels + 4 * i;
        const Rgba c{p[3], p[2], p[1]};
        const uint32_t hash =
            (uint32_t{c.r} * 0x9E3779B1u) ^ (uint32_t{c.g} * 0x85EBCA77u) ^ (uint32_t{c.b} * 0xC2B2AE3Du);
        picture.pixels[i] = c == background ? background : palette[1 + (hash >> 16) % 15];
    }

    using F = BmpForm;
    const std::vector<Form> forms = {
        {"24-bit", {"24", F::Info40, 24}},
        {"8-bit palette", {"8", F::Info40, 8}},
        {"4-bit palette", {"4", F::Info40, 4}},
        {"RLE8", {"rle8", F::Info40, 8, BmpCode::Rle}},
        {"RLE4", {"rle4", F::Info40, 4, BmpCode::Rle}},
        {"16-bit 5-6-5", {"565", F::Info40, 16, BmpCode::BitFields, {0xF800, 0x07E0, 0x001F, 0}}},
        {"32-bit", {"32", F::Info40, 32}},
    };
    std::string table = "## BMP forms: loading per pixel (bench_bmp_load)\n\n";
    table += "The sheet " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
             " in 16 colours, each form read " + std::to_string(runs) +
             " times from tmpfs into a fresh Bitmap, the forms taking turns; medians.\n\n";
    table += "| form | file MiB | load ms | ns / pixel | / 24-bit |\n|---|---|---|---|---|\n";
    // Every form is written first; then the runs take turns over the forms,
    // after one untimed load of each, so that all see the same machine.
    std::vector<std::string> paths;
    std::vector<size_t> sizes;
    for (const Form& form : forms) {
        paths.push_back(dir + "/form-" + form.variant.name + ".bmp");
        const std::string bytes = EncodeBmpVariant(picture, form.variant);
        sizes.push_back(bytes.size());
        WriteFileBytes(paths.back(), bytes);
    }
    std::string reference;
    std::vector<std::vector<double>> ms(forms.size());
    for (int r = -1; r < runs; ++r)
        for (size_t f = 0; f < forms.size(); ++f) {
            RunState run;
            ReadOnlyFile file;
            std::string reason;
            if (!file.Open(paths[f], reason)) {
                std::fprintf(stderr, "bench_bmp_load: %s: %s\n", paths[f].c_str(), reason.c_str());
                return 1;
            }
            const auto start = std::chrono::steady_clock::now();
            reason = ReadSheet(run, file);
            const auto end = std::chrono::steady_clock::now();
            if (!reason.empty()) {
                std::fprintf(stderr, "bench_bmp_load: %s: %s\n", paths[f].c_str(), reason.c_str());
                return 1;
            }
            const std::string loaded(run.Bitmap, static_cast<size_t>(run.BitmapSize));
            if (reference.empty()) reference = loaded;
            if (forms[f].variant.bits != 16 && loaded != reference) {
                std::fprintf(stderr, "bench_bmp_load: the %s form loads another picture\n", forms[f].label);
                return 1;
            }
            if (r >= 0) ms[f].push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    for (const std::string& path : paths) unlink(path.c_str());

    std::string targets;
    const double referenceNs = Median(ms[0]) * 1e6 / static_cast<double>(picture.pixels.size());
    for (size_t f = 0; f < forms.size(); ++f) {
        const double median = Median(ms[f]);
        const double ns = median * 1e6 / static_cast<double>(picture.pixels.size());
        char line[256];
        std::snprintf(line, sizeof line, "| %s | %.1f | %.2f | %.3f | %.2f |\n", forms[f].label,
                      static_cast<double>(sizes[f]) / (1 << 20), median, ns, ns / referenceNs);
        table += line;
        if (forms[f].variant.bits <= 8) {
            std::snprintf(line, sizeof line, "- %s load per pixel <= 24-bit's: %.3f of %.3f ns, %s\n", forms[f].label,
                          ns, referenceNs, ns <= referenceNs ? "met" : "**missed**");
            targets += line;
        }
    }
    std::ofstream(dir + "/bmp-load.md") << table;
    std::ofstream(dir + "/bmp-load-targets.md") << targets;
    std::fputs(table.c_str(), stdout);
    std::fputs(targets.c_str(), stdout);
    return 0;
}
