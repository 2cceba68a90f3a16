// What the command shell that starts the program leaves to it. A POSIX shell
// expands the patterns in the arguments and takes quotes of either kind;
// cmd and PowerShell pass patterns on for the program to expand, and take
// double quotes only.
#pragma once

#include <string>
#include <vector>

// The quote that keeps a word as it is in the system's shells, for the
// examples of the help.
#ifdef _WIN32
inline constexpr char kShellQuote = '"';
#else
inline constexpr char kShellQuote = '\'';
#endif

// Adds the sheets that one sheet argument of the command line names to
// sheets. On POSIX that is the argument as it stands: the shell has
// expanded it. On Windows an argument holding * or ? (which no file name
// holds) is a pattern in its last part: the files it matches, in the order
// of their names without regard to case, each spelt with the folder as the
// argument has it; folders, hidden and system files are left out, as cmd's
// own commands leave them out. Returns false when a pattern matches no file.
bool AddSheetsNamedBy(const std::string& argument, std::vector<std::string>& sheets);
