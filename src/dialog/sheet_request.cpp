/*
 * Fills the request in place and leaves it pointing at the caller's FileName, so that string must
 * outlive the request.
 */
#include "dialog/sheet_request.h"

void SetOFN(OpenFileRequest& ofn, std::string& FileName, const char* title, const char* filter, const char* defExt) {
    FileName.clear();
    ofn.Title = title;
    ofn.Filter = filter;
    ofn.DefExt = defExt;
    ofn.Flags = kOfnOverwritePrompt | kOfnHideReadOnly | kOfnNoChangeDir | kOfnFileMustExist | kOfnExplorer |
                kOfnNoDereferenceLinks;
    ofn.File = &FileName;
}
