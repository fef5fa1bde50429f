// Windows virtual-key codes by the names a player knows them by, for the
// programs that speak of the plug-in's key chord (skyloom-sim, skyloom-check).
#pragma once

#include <cstdio>
#include <string>

// "Ctrl", "W", "F5", or "key 0xBA" for a code without a name here ("key -5"
// for one that is no virtual-key code at all).
inline std::string VirtualKeyName(int vKey) {
    if (vKey < 0 || vKey > 0xFF) return "key " + std::to_string(vKey);
    switch (vKey) {
        case 0x10:
            return "Shift";
        case 0x11:
            return "Ctrl";
        case 0x12:
            return "Alt";
        case 0x20:
            return "Space";
    }
    if ((vKey >= '0' && vKey <= '9') || (vKey >= 'A' && vKey <= 'Z')) return std::string(1, static_cast<char>(vKey));
    if (vKey >= 0x60 && vKey <= 0x69) return "Num " + std::to_string(vKey - 0x60);
    if (vKey >= 0x70 && vKey <= 0x87) return "F" + std::to_string(vKey - 0x70 + 1);
    char text[16];
    std::snprintf(text, sizeof text, "key 0x%02X", static_cast<unsigned>(vKey));
    return text;
}
