// The tests never wait for a person: standard input reads as empty even when
// the test program is started at a terminal, so message boxes and prompts
// take their script form.
#include <cstdio>

namespace {

const bool quietStdin = std::freopen("/dev/null", "r", stdin) != nullptr;

}  // namespace
