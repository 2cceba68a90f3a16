// Runs inside ZazoveVur.exe, where dialog_probe's hook on the thread of
// dialog 64 loads it, to look at what only the program's own process sees
// under Wine: the icons of its window (WM_GETICON sent from another process
// answers none there, and Wine's X11 driver gives a window without an icon
// the program's own icon anyway).
//
// Asked by the registered message "ZuvavoProbeIcons", it puts the answer in
// the window's properties "ZuvavoProbeBigIcon" and "ZuvavoProbeSmallIcon",
// each kNoIcon or kIconSet | width << 1 | height << 13 | kIsProIcon (the
// icon drawn as the program's PRO_ICON at that size). Plain Win32 only: the
// DLL runs in a program whose C runtime it does not share.
#include <windows.h>

#include "win32/dialog_hook.h"

namespace {

constexpr int kLargest = 256;
DWORD drawn[2][kLargest * kLargest];

// The pixels of the icon drawn at its size onto black.
bool Draw(HICON icon, int width, int height, DWORD* into) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const bool done = DrawIconEx(memory, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL) != 0;
    GdiFlush();
    if (done) CopyMemory(into, bits, sizeof(DWORD) * static_cast<size_t>(width) * static_cast<size_t>(height));
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    return done;
}

ULONG_PTR Check(HWND window, WPARAM which) {
    const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) return kNoIcon;
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    const int width = mask.bmWidth;
    const int height = info.hbmColor != nullptr ? mask.bmHeight : mask.bmHeight / 2;  // or both masks stacked
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (width <= 0 || height <= 0 || width > kLargest || height > kLargest) return kIconSet;
    const auto wanted = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"PRO_ICON", IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
    bool same = wanted != nullptr && Draw(icon, width, height, drawn[0]) && Draw(wanted, width, height, drawn[1]);
    for (int i = 0; same && i < width * height; ++i) same = drawn[0][i] == drawn[1][i];
    if (wanted != nullptr) DestroyIcon(wanted);
    return kIconSet | static_cast<ULONG_PTR>(width) << 1 | static_cast<ULONG_PTR>(height) << 13 |
           (same ? kIsProIcon : 0);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == RegisterWindowMessageW(kAskIcons)) {
        SetPropW(sent->hwnd, kBigIconAnswer, reinterpret_cast<HANDLE>(Check(sent->hwnd, ICON_BIG)));
        SetPropW(sent->hwnd, kSmallIconAnswer, reinterpret_cast<HANDLE>(Check(sent->hwnd, ICON_SMALL)));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
