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

// The field takes the focus again, its text selected, so that the next key
// typed replaces the entry the message was about.
void BackToTheField(HWND dialog) {
    const HWND field = GetDlgItem(dialog, IDC_SPRITE_DIST);
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
    SendMessageA(field, EM_SETSEL, 0, -1);
}

// The program's icon group in ZazoveVur.rc.
constexpr const char* kProgramIcon = "PRO_ICON";

// PRO_ICON as the dialog's big and small icon (the taskbar, Alt+Tab), each
// at the size the system shows it at. The dialog has no system menu, so its
// caption shows none.
void SetProgramIcons(HWND dialog) {
    const struct {
        WPARAM which;
        int width, height;
    } icons[] = {
        {ICON_BIG, SM_CXICON, SM_CYICON},
        {ICON_SMALL, SM_CXSMICON, SM_CYSMICON},
    };
    for (const auto& icon : icons) {
        const HANDLE image = LoadImageA(ProgramModule(), kProgramIcon, IMAGE_ICON, GetSystemMetrics(icon.width),
                                        GetSystemMetrics(icon.height), LR_DEFAULTCOLOR);
        if (image != nullptr) SendMessageA(dialog, WM_SETICON, icon.which, reinterpret_cast<LPARAM>(image));
    }
}

void DestroyProgramIcons(HWND dialog) {
    for (const WPARAM which : {ICON_BIG, ICON_SMALL}) {
        const auto icon = reinterpret_cast<HICON>(SendMessageA(dialog, WM_SETICON, which, 0));
        if (icon != nullptr) DestroyIcon(icon);
    }
}

void PressOk(HWND dialog, RunState& run) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(GetDlgItem(dialog, IDC_SPRITE_DIST))), '\0');
    if (!text.empty()) {
        const UINT got = GetDlgItemTextA(dialog, IDC_SPRITE_DIST, text.data(), static_cast<int>(text.size()) + 1);
        text.resize(got);
    }
    const DistanceMessage message = SpriteDistOk(run, text);
    if (message != DistanceMessage::None) {
        MessageBoxA(dialog, dialog64::MessageText(message), dialog64::kErrorCaption, MB_OK);
        BackToTheField(dialog);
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
            SetProgramIcons(dialog);
            return TRUE;  // the dialog manager gives the field the focus, its text selected
        case WM_DESTROY: DestroyProgramIcons(dialog); return FALSE;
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
