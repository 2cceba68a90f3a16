#include "system/command_shell.h"

// The shell has expanded the patterns; a * or ? left in an argument is part
// of a file's name.
bool AddSheetsNamedBy(const std::string& argument, std::vector<std::string>& sheets) {
    sheets.push_back(argument);
    return true;
}
