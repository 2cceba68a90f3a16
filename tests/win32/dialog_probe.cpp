// Looks at the dialogs of a running ZazoveVur.exe from outside, for the
// end-to-end test under Wine:
//
//   dialog_probe layout PROGRAM.exe  checks the template of dialog 64 in
//                                    PROGRAM's resources against the dialog
//                                    it must be, and the open dialog against
//                                    that template: every
//                                    control's class, ID, text, style and
//                                    rectangle, the dialog's own style and
//                                    client size, and that the field holds
//                                    "1" all selected, with the focus
//   dialog_probe click CAPTION ID    prints the screen point at the middle of
//                                    control ID of the window CAPTION
//   dialog_probe text CAPTION ID     prints the text of that control
//   dialog_probe texts CAPTION       prints the text of every control
//   dialog_probe focus CAPTION ID    prints whether control ID has the focus
//                                    and which of its text is selected
//                                    ("focus yes selection 0 1 of 1")
//   dialog_probe icons CAPTION       checks the big and the small icon of the
//                                    window CAPTION: each there, at the size
//                                    the system shows it at, and drawn as the
//                                    program's icon group PRO_ICON at that
//                                    size (through dialog_hook.dll)
//   dialog_probe controls CAPTION    prints whose classes the controls of the
//                                    window CAPTION are: "controls not
//                                    user32's" with the Common Controls 6
//
// Exit status 0 when all is as expected, 1 otherwise (with one line a fault).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "win32/dialog_hook.h"

namespace {

// One control as read from the resource. The rectangle holds edges (left, top, right, bottom) and
// not a size, so that EqualRect can compare it directly with the units of kWanted.
struct TemplateItem {
    DWORD style = 0;
    RECT units{};
    WORD id = 0;
    std::string className;
    std::string text;
};

// The dialog's header and its controls in resource order. That order is a rule: CheckTemplate
// pairs the items with kWanted by index, and Layout pairs them with the window's children one
// after another.
struct DialogTemplate {
    DWORD style = 0;
    RECT units{};
    std::string caption;
    // Stays 0, and the face empty, when the style lacks DS_SETFONT.
    WORD pointSize = 0;
    std::string face;
    std::vector<TemplateItem> items;
};

// The length -1 has the terminator converted too, so the buffer can be read as a C string whenever
// n is positive. Text that needs more than 1024 bytes with its terminator makes the conversion
// fail and comes back empty.
std::string Utf8(const WCHAR* text) {
    char out[1024];
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? std::string(out) : std::string();
}

// A name or ordinal of a template: 0 for none, FFFF and a number, or a string.
const WORD* NameOrOrdinal(const WORD* p, std::string& name, WORD& ordinal) {
    // Both outputs are cleared first because callers pass the same variables again and again;
    // after an ordinal the name must be empty, which is how LoadTemplate recognizes a class given
    // by number.
    ordinal = 0;
    name.clear();
    if (*p == 0) return p + 1;
    // The marker and its number take two words: FFFF 0080 gives ordinal 0x80 and moves on by two.
    if (*p == 0xFFFF) {
        ordinal = p[1];
        return p + 2;
    }
    // Converted before the loop moves p to the terminator. "OK" takes three words, the last of
    // them 0, and the result points just behind that 0.
    name = Utf8(reinterpret_cast<const WCHAR*>(p));
    while (*p != 0) ++p;
    return p + 1;
}

// Turns a predefined class number into the name that GetClassNameA can be compared with. Another
// number, such as 0x86, becomes "#134", so that a fault line can still show it.
std::string AtomClass(WORD atom) {
    switch (atom) {
        case 0x80: return "Button";
        case 0x81: return "Edit";
        case 0x82: return "Static";
        case 0x83: return "ListBox";
        case 0x84: return "ScrollBar";
        case 0x85: return "ComboBox";
        default: return std::string(1, '#').append(std::to_string(atom));
    }
}

// Walks the resource from front to back, since its strings vary in length and each part's place is
// known only once the part before it has been read. False means that the file could not be loaded
// or holds no dialog 64.
bool LoadTemplate(const char* program, DialogTemplate& out) {
    // As a data file the program is only mapped for its resources; none of its code runs.
    HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return false;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(64), reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (found == nullptr) return false;
    const auto* base = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const auto* head = reinterpret_cast<const DLGTEMPLATE*>(base);
    out.style = head->style;
    out.units = {head->x, head->y, static_cast<LONG>(head->x + head->cx), static_cast<LONG>(head->y + head->cy)};
    // The fixed header takes 18 bytes, two DWORDs and five WORDs, and the variable part follows
    // without padding.
    const WORD* p = reinterpret_cast<const WORD*>(base + 18);
    std::string name;
    WORD ordinal;
    // Menu and class are read only to step past them to the caption.
    p = NameOrOrdinal(p, name, ordinal);  // menu
    p = NameOrOrdinal(p, name, ordinal);  // class
    p = NameOrOrdinal(p, out.caption, ordinal);
    // The point size and the face are in the resource only with this style bit; reading them
    // without it would swallow the start of the first control.
    if (out.style & DS_SETFONT) {
        out.pointSize = *p++;
        p = NameOrOrdinal(p, out.face, ordinal);
    }
    for (WORD i = 0; i < head->cdit; ++i) {
        const BYTE* at = reinterpret_cast<const BYTE*>(p);
        // Each control starts at a multiple of four bytes, counted from the start of the resource:
        // offset 50 moves up to 52, and 52 stays.
        at = base + ((at - base + 3) & ~3);
        const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(at);
        TemplateItem t;
        t.style = item->style;
        // The resource gives place and size, so the far edges are summed here: the field at 20,36
        // with 176 x 14 units ends at 196,50.
        t.units = {item->x, item->y, static_cast<LONG>(item->x + item->cx), static_cast<LONG>(item->y + item->cy)};
        t.id = item->id;
        // A control's fixed part also takes 18 bytes: two DWORDs, four WORDs for the rectangle and
        // one for the ID.
        p = reinterpret_cast<const WORD*>(at + 18);
        p = NameOrOrdinal(p, t.className, ordinal);
        if (t.className.empty()) t.className = AtomClass(ordinal);
        p = NameOrOrdinal(p, t.text, ordinal);
        // Creation data is not compared, but p has to pass it for the next control to be found.
        const WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        out.items.push_back(t);
    }
    return true;
}

// Dialog units to pixels, as the dialog manager turns them with the base
// units of the template's font.
RECT ToPixels(const RECT& units, const DialogTemplate& dialog) {
    HDC screen = GetDC(nullptr);
    // Widened byte by byte, which is right for an ASCII face name such as "MS Sans Serif".
    std::wstring face(dialog.face.begin(), dialog.face.end());
    // A negative height asks for the height of the characters without internal leading, as point
    // sizes are meant: 8 points at 96 dots per inch give 10.67, rounded to -11.
    HFONT font = CreateFontW(-MulDiv(dialog.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_DONTCARE,
                             FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, FF_DONTCARE, face.c_str());
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SIZE extent{};
    GetTextExtentPoint32W(screen, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &extent);
    // The font has to leave the device context before it can be deleted.
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    // The horizontal base unit is the average width of the 52 letters, rounded: an extent of 338
    // gives 338 / 26 = 13, then (13 + 1) / 2 = 7 for an average of 6.5.
    const int x = (extent.cx / 26 + 1) / 2, y = metrics.tmHeight;
    // Place and size are turned one by one, each rounded.
    const LONG left = MulDiv(units.left, x, 4), top = MulDiv(units.top, y, 8);
    // Turning the far edges directly could differ by a pixel. With y = 13, the field from 36 to 50
    // has its top at 58.5, rounded to 59, and a height of 22.75, rounded to 23, so it ends at 82;
    // 50 turned by itself would give 81.
    return {left, top, left + MulDiv(units.right - units.left, x, 4), top + MulDiv(units.bottom - units.top, y, 8)};
}

// Sends WM_GETTEXT itself because GetWindowText does not fetch the text of a control in another
// process. The zeroed buffer gives an empty string when nothing is written.
std::string WindowText(HWND window) {
    char text[1024] = {};
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// Looks up to 100 times, 100 ms apart, so the probe may start some ten seconds before the dialog
// opens. "#32770" is the system's window class for dialogs.
HWND FindDialog(const char* caption) {
    for (int i = 0; i < 100; ++i) {
        if (HWND found = FindWindowA("#32770", caption)) return found;
        Sleep(100);
    }
    return nullptr;
}

// Raised by Expect; Layout and Icons derive their closing line and exit status from it.
int faults = 0;

// A failed check is printed and counted but does not stop the run, so one run can report several
// differences. The message is built by the caller even when the check holds.
void Expect(bool ok, const std::string& what) {
    if (!ok) {
        std::printf("FAULT: %s\n", what.c_str());
        ++faults;
    }
}

// Writes place and size, not edges: left 15, top 16, right 399, bottom 29 gives "15,16 384x13".
std::string Rect(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// Dialog 64 as it must be: the controls in order, in dialog units.
struct Wanted {
    const char* className;
    // Signed, so that the labels' -1 can be written as such; the template stores it as the WORD
    // 0xFFFF.
    short id;
    const char* text;
    RECT units;  // left, top, right, bottom
    DWORD style;
};
constexpr DWORD kLabel = SS_LEFT | WS_GROUP | WS_CHILD | WS_VISIBLE;
// The order counts, as CheckTemplate compares by index. Styles must match bit for bit there, while
// Layout only looks for bits that the open window lacks.
const Wanted kWanted[] = {
    {"Static", -1, "Please type in a ''Sprite Seperation Distance'' of your sprites", {10, 10, 266, 18}, kLabel},
    {"Static", -1, "(It must be a Hexadecimal value, maximum of 8 digits)", {10, 20, 266, 28}, kLabel},
    {"Static", -1, "0x", {10, 38, 266, 46}, kLabel},
    {"Edit", 65, "", {20, 36, 196, 50}, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE},
    {"Button", 66, "OK", {76, 56, 126, 70}, BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE},
};

void Expect(bool ok, const std::string& what);

// The template in the program's resources against the dialog as it must be.
void CheckTemplate(const DialogTemplate& dialog) {
    const RECT size{0, 0, 208, 76};
    Expect(EqualRect(&dialog.units, &size), "the template's dialog is " + std::to_string(dialog.units.right) + " x " +
                                                std::to_string(dialog.units.bottom) + " units");
    // Compared as a whole, so an added bit such as WS_SYSMENU is a fault just as a missing one is.
    const DWORD style = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION;
    Expect(dialog.style == style, "the template's dialog style is " + std::to_string(dialog.style));
    Expect(dialog.caption == "Zuvavo", "the template's caption is \"" + dialog.caption + "\"");
    Expect(dialog.items.size() == std::size(kWanted),
           "the template has " + std::to_string(dialog.items.size()) + " controls");
    // Stops at the end of the shorter list; a different number of controls has already been
    // reported above.
    for (size_t i = 0; i < dialog.items.size() && i < std::size(kWanted); ++i) {
        const TemplateItem& item = dialog.items[i];
        const Wanted& want = kWanted[i];
        const std::string name = "template control " + std::to_string(i + 1);
        // Window class names do not depend on case, so neither does the comparison.
        Expect(_stricmp(item.className.c_str(), want.className) == 0, name + " is of class " + item.className);
        Expect(static_cast<short>(item.id) == want.id, name + " has ID " + std::to_string(static_cast<short>(item.id)));
        Expect(item.text == want.text, name + " has the text \"" + item.text + "\"");
        Expect(EqualRect(&item.units, &want.units),
               name + " stands at " + std::to_string(item.units.left) + "," + std::to_string(item.units.top) + " to " +
                   std::to_string(item.units.right) + "," + std::to_string(item.units.bottom) + " units");
        Expect(item.style == want.style, name + " has the style " + std::to_string(item.style));
    }
}

// Checks in two steps: the template against kWanted, then the open window against the template
// that was loaded. The template comes first because its caption is what the window is found by and
// its font gives the pixel sizes.
int Layout(const char* program) {
    DialogTemplate dialog;
    if (!LoadTemplate(program, dialog)) {
        std::printf("FAULT: dialog 64 is not among the resources of %s\n", program);
        return 1;
    }
    CheckTemplate(dialog);
    HWND window = FindDialog(dialog.caption.c_str());
    if (window == nullptr) {
        std::printf("FAULT: no dialog \"%s\" is open\n", dialog.caption.c_str());
        return 1;
    }
    Expect(dialog.pointSize == 8 && dialog.face == "MS Sans Serif",
           "the template's font is " + std::to_string(dialog.pointSize) + "-point \"" + dialog.face + "\"");
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    // Masked to the bits in question, since an open window carries others too, such as WS_VISIBLE.
    Expect((style & (WS_POPUP | WS_CAPTION | DS_MODALFRAME)) == (WS_POPUP | WS_CAPTION | DS_MODALFRAME),
           "the dialog is not a pop-up with caption and modal frame");
    Expect((style & WS_SYSMENU) == 0, "the dialog has a system menu");
    Expect(WindowText(window) == "Zuvavo", "the dialog's caption is \"" + WindowText(window) + "\"");
    RECT client{};
    GetClientRect(window, &client);
    const RECT size = ToPixels(dialog.units, dialog);
    // A template's size is that of the client area, without caption and frame. With base units of
    // 6 and 13, 208 x 76 units must give 312 x 124 pixels.
    Expect(client.right == size.right - size.left && client.bottom == size.bottom - size.top,
           "the dialog's client area is " + Rect(client) + ", its template gives " + Rect(size));
    std::printf("dialog %s client %s\n", dialog.caption.c_str(), Rect(client).c_str());

    // The dialog manager creates the controls in template order, and the sibling list keeps that
    // order, so both can be walked in step.
    HWND child = GetWindow(window, GW_CHILD);
    for (const TemplateItem& item : dialog.items) {
        if (child == nullptr) {
            Expect(false, "the dialog has fewer controls than its template");
            break;
        }
        char className[64] = {};
        GetClassNameA(child, className, sizeof className);
        const std::string text = WindowText(child);
        RECT actual{};
        GetWindowRect(child, &actual);
        // GetWindowRect answers in screen coordinates; the rectangle's two corners are mapped as
        // two points into the dialog's client area, where the template's coordinates count from.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&actual), 2);
        const RECT expected = ToPixels(item.units, dialog);
        const std::string name = "control " + std::to_string(static_cast<short>(item.id)) + " (" + item.text + ")";
        std::printf("%-8s %5d %s at %s\n", className, static_cast<short>(item.id), Rect(actual).c_str(),
                    item.text.c_str());
        Expect(_stricmp(className, item.className.c_str()) == 0, name + " is of class " + className);
        // Cut to a WORD on both sides, so that the labels' -1 compares equal to 0xFFFF.
        Expect(static_cast<WORD>(GetDlgCtrlID(child)) == item.id,
               name + " has ID " + std::to_string(GetDlgCtrlID(child)));
        // The field is the exception: its template text is empty, and the open dialog has to show
        // "1" in it.
        Expect(_stricmp(item.className.c_str(), "Edit") == 0 ? text == "1" : text == item.text,
               name + " (" + item.className + ") shows \"" + text + "\"");
        DWORD childStyle = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        // The dialog manager draws a bordered field with a sunken edge instead.
        if (GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) childStyle |= WS_BORDER;
        // Only bits that the template asks for and the window lacks are a fault; the system may
        // add others.
        Expect((childStyle & item.style) == item.style,
               name + " lacks the style bits " + std::to_string(item.style & ~childStyle) + " of its template");
        Expect(EqualRect(&actual, &expected),
               name + " stands at " + Rect(actual) + ", its template gives " + Rect(expected));
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // A child left over here had no item to pair with. After the break above, child is null and
    // this adds no second fault.
    Expect(child == nullptr, "the dialog has more controls than its template");

    HWND field = GetDlgItem(window, 65);
    DWORD start = 0, end = 0;
    // EM_GETSEL is below WM_USER, so the system carries the two positions back from the other
    // process.
    SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    Expect(start == 0 && end == 1, "the field's selection is " + std::to_string(start) + " to " + std::to_string(end));
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    // GetFocus would only know this probe's own thread, so the focus is asked of the thread that
    // owns the dialog.
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui);
    Expect(gui.hwndFocus == field, "the field does not have the focus");
    // The low four bits hold the button's type, which tells BS_PUSHBUTTON (0) from
    // BS_DEFPUSHBUTTON (1).
    Expect(
        GetDlgItem(window, 66) != nullptr && (GetWindowLongA(GetDlgItem(window, 66), GWL_STYLE) & 0xF) == BS_PUSHBUTTON,
        "the OK button is not a plain push button");
    if (faults == 0) std::printf("dialog 64 matches its template\n");
    return faults == 0 ? 0 : 1;
}

// The icons are read inside the program, by dialog_hook.dll (beside this
// probe) on the dialog's thread.
int Icons(HWND window) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string hook = path;
    // Everything behind the last backslash is replaced. Without a backslash npos + 1 wraps to 0,
    // and the whole path becomes the bare DLL name.
    hook.replace(hook.find_last_of('\\') + 1, std::string::npos, "dialog_hook.dll");
    HMODULE module = LoadLibraryA(hook.c_str());
    const auto proc = module != nullptr
                          ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "ProbeHook")))
                          : nullptr;
    // Bound to the dialog's thread, so the system loads the DLL into that process. A null module
    // or proc ends in a null hook too, and the one check below covers all three failures.
    HHOOK installed = proc != nullptr
                          ? SetWindowsHookExA(WH_CALLWNDPROC, proc, module, GetWindowThreadProcessId(window, nullptr))
                          : nullptr;
    if (installed == nullptr) {
        std::printf("FAULT: %s could not hook the dialog (error %lu)\n", hook.c_str(), GetLastError());
        return 1;
    }
    DWORD_PTR ignored = 0;
    // Has to be sent, not posted: a WH_CALLWNDPROC hook sees only sent messages, and it runs
    // before the window procedure, so the properties are set once this returns. A hung program is
    // given up after at most ten seconds.
    SendMessageTimeoutW(window, RegisterWindowMessageW(kAskIcons), 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
    UnhookWindowsHookEx(installed);
    const struct {
        const char* name;
        const wchar_t* answer;
        int width, height;
    } kinds[] = {
        {"big", kBigIconAnswer, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)},
        {"small", kSmallIconAnswer, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)},
    };
    for (const auto& kind : kinds) {
        const std::string name = std::string("the ") + kind.name + " icon";
        // A property that was never set reads as null, the same value as kNoIcon, so a hook that
        // did not answer is reported as an icon that is not set.
        const auto answer = reinterpret_cast<ULONG_PTR>(GetPropW(window, kind.answer));
        if ((answer & kIconSet) == 0) {
            Expect(false, name + " is not set");
            continue;
        }
        // A 32 x 32 icon arrives as 1 + (32 << 1) + (32 << 13) = 262209, plus bit 25 if it is
        // drawn as PRO_ICON. A bare kIconSet unpacks to 0x0 and fails the size check.
        const int width = AnsweredWidth(answer), height = AnsweredHeight(answer);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        Expect(width == kind.width && height == kind.height, name + " is " + size + ", the system shows " +
                                                                 std::to_string(kind.width) + "x" +
                                                                 std::to_string(kind.height));
        Expect((answer & kIsProIcon) != 0, name + " is not PRO_ICON at " + size);
        std::printf("%s icon %s\n", kind.name, size.c_str());
    }
    if (faults == 0) std::printf("the icons are PRO_ICON\n");
    return faults == 0 ? 0 : 1;
}

int Controls(HWND window) {
    // The Common Controls 6 register the buttons, fields and labels of the
    // program's activation context; without them they are user32's own
    // (user32.dll lies at one address in every process).
    const auto user32 = reinterpret_cast<ULONG_PTR>(GetModuleHandleA("user32.dll"));
    // Both start true and each control clears one of them, so they end up both false only for a
    // mixture. A window without controls leaves both true and prints "not user32's".
    bool allUser32 = true, noneUser32 = true;
    for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        // The module that registered the class tells the two kinds apart, as both use class names
        // such as "Button".
        const bool own = GetClassLongPtrA(c, GCLP_HMODULE) == user32;
        allUser32 &= own;
        noneUser32 &= !own;
    }
    std::printf("controls %s\n", noneUser32 ? "not user32's" : allUser32 ? "user32's" : "mixed");
    // Which kind it is does not count as a fault; the caller judges by the printed line.
    return 0;
}

}  // namespace

// The layout command is dealt with first because its argument is a program file. The other
// commands name a window by its caption, so that window is looked for before the command word is
// compared, and a missing one gives status 1.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "layout") == 0) return Layout(argv[2]);
    if (argc >= 3) {
        HWND window = FindDialog(argv[2]);
        if (window == nullptr) {
            std::printf("FAULT: no window \"%s\"\n", argv[2]);
            return 1;
        }
        if (argc == 3 && std::strcmp(argv[1], "controls") == 0) return Controls(window);
        if (argc == 3 && std::strcmp(argv[1], "icons") == 0) return Icons(window);
        if (argc == 3 && std::strcmp(argv[1], "texts") == 0) {
            for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                std::printf("%s\n", WindowText(c).c_str());
            return 0;
        }
        // The commands from here on need a control ID as a fourth word. Without one, or with an ID
        // that the window does not have, the control is null and the run ends with a fault.
        HWND control = argc == 4 ? GetDlgItem(window, std::atoi(argv[3])) : nullptr;
        if (control == nullptr) {
            std::printf("FAULT: no such control\n");
            return 1;
        }
        if (std::strcmp(argv[1], "focus") == 0) {
            GUITHREADINFO gui{};
            gui.cbSize = sizeof gui;
            GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui);
            DWORD start = 0, end = 0;
            SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            // The selection is given as start and end positions, so "0 1 of 1" means that the
            // single character is selected.
            std::printf("focus %s selection %lu %lu of %zu\n", gui.hwndFocus == control ? "yes" : "no", start, end,
                        WindowText(control).size());
            return 0;
        }
        if (std::strcmp(argv[1], "text") == 0) {
            std::printf("%s\n", WindowText(control).c_str());
            return 0;
        }
        if (std::strcmp(argv[1], "click") == 0) {
            RECT r{};
            GetWindowRect(control, &r);
            // GetWindowRect gives screen coordinates, so the middle can be handed to a mouse click
            // as it is.
            std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            return 0;
        }
    }
    // Reached with too few arguments, or with an unknown command word whose window and control
    // were both found.
    std::fprintf(stderr,
                 "usage: dialog_probe layout PROGRAM | click CAPTION ID | text CAPTION ID | texts CAPTION"
                 " | focus CAPTION ID | icons CAPTION | controls CAPTION\n");
    return 2;
}
