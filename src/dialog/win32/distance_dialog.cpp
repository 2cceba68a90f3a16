// The separation-distance dialog: dialog 64 from the program's resources.
#include "dialog/distance_dialog.h"

#include <windows.h>

#include <string>

#include "core/distance_check.h"
#include "platform/message_box.h"
#include "platform/script_line.h"
#include "platform/win32/console.h"
#include "res/dialog64.h"
#include "res/resource_ids.h"

namespace {

void PressOk(HWND dialog, RunState& run) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(GetDlgItem(dialog, IDC_SPRITE_DIST))), '\0');
    if (!text.empty()) {
        const UINT got = GetDlgItemTextA(dialog, IDC_SPRITE_DIST, text.data(), static_cast<int>(text.size()) + 1);
        text.resize(got);
    }
    const DistanceMessage message = SpriteDistOk(run, text);
    if (message != DistanceMessage::None) {
        MessageBoxA(dialog, dialog64::MessageText(message), dialog64::kErrorCaption, MB_OK);
        return;
    }
    EndDialog(dialog, 0);
}

}  // namespace

// Enter in the field sends IDOK and Escape IDCANCEL; like every command but
// the OK button's they are taken and do nothing, so only OK closes the dialog.
static INT_PTR CALLBACK SpriteDistProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            SetDlgItemTextA(dialog, IDC_SPRITE_DIST, dialog64::kInitialText);
            return TRUE;  // the dialog manager gives the field the focus, its text selected
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_SPRITE_OK) {
                PressOk(dialog, *reinterpret_cast<RunState*>(GetWindowLongPtrA(dialog, DWLP_USER)));
            }
            return TRUE;
        default: return FALSE;
    }
}

void ShowSpriteDistDialog(RunState& run) {
    if (!InputIsConsole()) {
        while (auto line = ReadScriptLine()) {
            const DistanceMessage message = SpriteDistOk(run, *line);
            if (message == DistanceMessage::None) return;
            ShowMessageBox(dialog64::MessageText(message), dialog64::kErrorCaption);
        }
        return;
    }
    DialogBoxParamA(ProgramModule(), MAKEINTRESOURCEA(IDD_SPRITE_DIST), nullptr, SpriteDistProc,
                    reinterpret_cast<LPARAM>(&run));
}
