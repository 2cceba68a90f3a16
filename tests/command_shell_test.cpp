// What the command shell leaves to the program: on Windows the program
// expands the patterns of the sheet arguments that cmd and PowerShell pass
// on (a POSIX shell has expanded them before the program starts), and the
// help quotes its example as the system's shells take quotes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/bytes_file.h"
#include "system/command_shell.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

ParsedCommandLine Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "ZazoveVur");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

// A folder of sheets and of what a pattern must not take: a folder whose
// name matches, a hidden file and a system file.
struct SheetFolder {
    TempFolder folder;
    SheetFolder() {
        for (const char* name : {"b.bmp", "A.bmp", "C.BMP", "walk.png", "notes.txt", "hidden.bmp", "system.bmp"})
            std::ofstream(folder / name) << "x";
        fs::create_directory(folder / "sub.bmp");
#ifdef _WIN32
        SetFileAttributesA((folder / "hidden.bmp").c_str(), FILE_ATTRIBUTE_HIDDEN);
        SetFileAttributesA((folder / "system.bmp").c_str(), FILE_ATTRIBUTE_SYSTEM);
#endif
    }
    std::string operator/(const std::string& name) const { return folder / name; }
};

}  // namespace

TEST(CommandShell, PatternsExpandOnWindowsOnlyIntoFilesInNameOrder) {
    const SheetFolder sheets;
    const std::string back = sheets.folder.path() + "\\";
    struct Case {
        std::string argument;
        bool matches;
        std::vector<std::string> windows;  // what it names on Windows
    };
    const Case cases[] = {
        // Without regard to case, folders, hidden and system files left out.
        {sheets / "*.bmp", true, {sheets / "A.bmp", sheets / "b.bmp", sheets / "C.BMP"}},
        // The folder as the argument spells it.
        {back + "?.bmp", true, {back + "A.bmp", back + "b.bmp", back + "C.BMP"}},
        {sheets / "w*", true, {sheets / "walk.png"}},
        {sheets / "*.gif", false, {}},
        {sheets / "sub.bm?", false, {}},
        // Without a pattern, the name as it stands, whether there or not.
        {sheets / "missing.bmp", true, {sheets / "missing.bmp"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> named = {"first.bmp"};
        const bool matched = AddSheetsNamedBy(c.argument, named);
#ifdef _WIN32
        EXPECT_EQ(matched, c.matches) << c.argument;
        std::vector<std::string> expected = {"first.bmp"};
        expected.insert(expected.end(), c.windows.begin(), c.windows.end());
        EXPECT_EQ(named, expected) << c.argument;
#else
        // The shell has expanded what it could: a * or ? left is the name's.
        EXPECT_TRUE(matched) << c.argument;
        EXPECT_EQ(named, (std::vector<std::string>{"first.bmp", c.argument}));
#endif
    }
}

// Only the sheets are expanded: the values of options are names to write.
TEST(CommandShell, CommandLineExpandsTheSheetsAndNoOptionsValue) {
    const SheetFolder sheets;
    const ParsedCommandLine p = Parse({"-o", "out*", "--atlas", "{name}?.json", sheets / "?.bmp", "z.bmp"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.output, "out*");
    EXPECT_EQ(p.options.atlases.at(0).file, "{name}?.json");
    const ParsedCommandLine none = Parse({"-d", "3", sheets / "*.gif", "z.bmp"});
#ifdef _WIN32
    EXPECT_EQ(p.options.sheets,
              (std::vector<std::string>{sheets / "A.bmp", sheets / "b.bmp", sheets / "C.BMP", "z.bmp"}));
    EXPECT_EQ(none.error, "no file matches the pattern \"" + (sheets / "*.gif") + "\"");
#else
    EXPECT_EQ(p.options.sheets, (std::vector<std::string>{sheets / "?.bmp", "z.bmp"}));
    EXPECT_EQ(none.error, "");
#endif
}

// The example of the help works in the system's shells: cmd and PowerShell
// take double quotes only, and pass single ones on into the name.
TEST(CommandShell, HelpExampleQuotesAsTheSystemsShellsDo) {
#ifdef _WIN32
    const std::string example = "  ZazoveVur -d 3 --same-size --atlas \"{name}.json\" -o frames walk.bmp run.bmp\n";
#else
    const std::string example = "  ZazoveVur -d 3 --same-size --atlas '{name}.json' -o frames walk.bmp run.bmp\n";
#endif
    EXPECT_NE(HelpText().find("\nExamples:\n" + example), std::string::npos) << HelpText();
}
