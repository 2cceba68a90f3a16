// The terminal that the program's standard streams may stand for.
#pragma once

// Standard input is a terminal (on Windows, a console).
bool StandardInputIsTerminal();
