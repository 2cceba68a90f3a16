// What dialog_probe asks dialog_hook.dll inside the program, and how the
// answer comes back: see dialog_hook.cpp.
#pragma once

#include <windows.h>

inline constexpr wchar_t kAskIcons[] = L"ZuvavoProbeIcons";
inline constexpr wchar_t kBigIconAnswer[] = L"ZuvavoProbeBigIcon";
inline constexpr wchar_t kSmallIconAnswer[] = L"ZuvavoProbeSmallIcon";

inline constexpr ULONG_PTR kNoIcon = 0;
inline constexpr ULONG_PTR kIconSet = 1;
inline constexpr ULONG_PTR kIsProIcon = ULONG_PTR{1} << 25;

// The hook that dialog_hook.dll exports.
extern "C" LRESULT CALLBACK ProbeHook(int code, WPARAM wParam, LPARAM lParam);

inline int AnsweredWidth(ULONG_PTR answer) { return static_cast<int>(answer >> 1 & 0xFFF); }
inline int AnsweredHeight(ULONG_PTR answer) { return static_cast<int>(answer >> 13 & 0xFFF); }
