// Windows virtual-key codes by the names a player knows them by, for the
// programs that speak of the plug-in's key chord (skyloom-sim, skyloom-check).
#pragma once

#include <cstdio>
#include <string>

#include "win_api.h"

// "Ctrl", "W", "F5", or "key 0xBA" for a code without a name here ("key -5"
// for one that is no virtual-key code at all).
inline std::string VirtualKeyName(int vKey) {
    if (vKey < 0 || vKey > 0xFF) return "key " + std::to_string(vKey);
    switch (vKey) {
        case VK_SHIFT:
            return "Shift";
        case VK_CONTROL:
            return "Ctrl";
        case VK_MENU:
            return "Alt";
        case VK_SPACE:
            return "Space";
    }
    if ((vKey >= '0' && vKey <= '9') || (vKey >= 'A' && vKey <= 'Z')) return std::string(1, static_cast<char>(vKey));
    if (vKey >= VK_NUMPAD0 && vKey <= VK_NUMPAD9) return "Num " + std::to_string(vKey - VK_NUMPAD0);
    if (vKey >= VK_F1 && vKey <= VK_F24) return "F" + std::to_string(vKey - VK_F1 + 1);
    char text[16];
    std::snprintf(text, sizeof text, "key 0x%02X", static_cast<unsigned>(vKey));
    return text;
}
