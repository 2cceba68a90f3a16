/*
 * Checks that FirstFilterPatterns splits the pattern half of a filter's first pair at its
 * semicolons, ignores later pairs, and falls back on the default extension when there is no
 * filter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/open_file_request.h"

TEST(FirstFilterPatterns, TakesThePatternsOfTheFirstPair) {
    struct Case {
        std::string filter;  // without the list's closing 0
        const char* defExt;
        std::vector<std::string> patterns;
    };
    const Case cases[] = {
        {std::string("24-Bit Bitmap (*.bmp)\0*.bmp\0All Files (*.*)\0*.*\0", 48), "bmp", {"*.bmp"}},
        {std::string("Sprite sheets (*.bmp, *.png)\0*.bmp; *.png\0All Files (*.*)\0*.*\0", 62),
         "bmp",
         {"*.bmp", "*.png"}},
        {"", "png", {"*.png"}},  // no filter: the default extension's
        {"", nullptr, {}},
    };
    for (const Case& c : cases) {
        // Filter only points into list, so list must outlive the call; the added 0 ends the pair
        // list.
        const std::string list = c.filter + std::string(1, '\0');
        OpenFileRequest ofn;
        ofn.Filter = c.filter.empty() ? nullptr : list.c_str();
        ofn.DefExt = c.defExt;
        EXPECT_EQ(FirstFilterPatterns(ofn), c.patterns) << c.filter;
    }
}
