#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_ERRORBOX_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_ERRORBOX_H

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace launcher::testing {

// What a test saw of a message box it found and dismissed.
struct ErrorBox {
    bool found = false;
    bool waitedForUser = false;       // its program was still running when found
    std::vector<std::string> texts;   // the non-empty static texts
    bool hasIcon = false;
    std::vector<int> buttonIds;

    // Whether a display exists; without one a message box returns at once.
    static bool displayAvailable() {
        const char* const display = std::getenv("DISPLAY");
        return display != nullptr && *display != '\0';
    }

    // Waits (bounded) for a dialog box (class "#32770") with this caption
    // while the child runs, reads it and presses its OK button.
    static ErrorBox pressOk(const std::string& caption, const ChildProcess& child) {
        ErrorBox box;
        HWND window = nullptr;
        for (int attempt = 0; attempt < 600 && window == nullptr && child.running(); ++attempt) {
            window = FindWindowA("#32770", caption.c_str());
            if (window == nullptr) Sleep(50);
        }
        if (window == nullptr) return box;
        box.found = true;
        box.waitedForUser = child.running();
        std::vector<HWND> children;
        EnumChildWindows(window, collectChild, reinterpret_cast<LPARAM>(&children));
        HWND ok = nullptr;
        for (const HWND control : children) {
            char kind[64] = "";
            GetClassNameA(control, kind, sizeof kind);
            if (_stricmp(kind, "Button") == 0) {
                box.buttonIds.push_back(GetDlgCtrlID(control));
                if (GetDlgCtrlID(control) == IDOK) ok = control;
            }
            if (_stricmp(kind, "Static") != 0) continue;
            if ((GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                box.hasIcon = box.hasIcon || SendMessageA(control, STM_GETICON, 0, 0) != 0;
                continue;
            }
            char text[1024] = "";
            GetWindowTextA(control, text, sizeof text);
            if (text[0] != '\0') box.texts.push_back(text);
        }
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(ok));
        return box;
    }

private:
    // A window procedure's calling convention, which a lambda lacks on 32-bit x86.
    static BOOL CALLBACK collectChild(HWND child, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
    }
};

}  // namespace launcher::testing

#endif
