// The lines the program tells on standard error (or run.Errors): each starts
// with the program's name, as command-line tools' messages do.
#pragma once

#include <cstdio>

// The start of every such line.
inline constexpr char kTellPrefix[] = "ZazoveVur: ";

// Prints kTellPrefix and then format with its arguments, as printf does, in
// one write.
void Tell(FILE* to, const char* format, ...) __attribute__((format(printf, 2, 3)));
