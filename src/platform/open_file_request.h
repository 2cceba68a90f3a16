// Our open-file request at a terminal, in place of a file dialog.
#pragma once

#include "sheet_loader.h"

// Fills *ofn.File with the chosen path, or leaves it empty on cancel.
//
// At a terminal: shows the title and the first filter below the console's
// last line, reads a name with line editing and file-name completion (Tab
// offers folders and .bmp files), refuses a name that does not exist
// (kOfnFileMustExist) with a short message and asks again, and adds the
// default extension to a name without one when that file exists. An empty
// entry or end of input cancels. When the request closes its rows are taken
// away, so the console goes on where it stood. From a script: the first line of standard input is the path, as
// it stands; an empty line or end of input cancels.
void GetOpenFileName(OpenFileRequest& ofn);
