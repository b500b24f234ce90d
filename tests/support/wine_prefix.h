#pragma once

#include <string>

namespace valmora::test {

// A prefix's "user.reg" as Wine writes it, in three parts: the keys before the game client's
// key, that key's lines (which a test chooses), and the keys after it. Around the key lie hex
// values continued over lines, escapes and expandable strings, which a save must keep byte for
// byte.
inline const std::string kUserRegBefore =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Control Panel\\\\Desktop] 1765870000\n"
    "#time=1dc6e7a2b3c4d5e\n"
    "\"DragFullWindows\"=\"0\"\n"
    "\"UserPreferencesMask\"=hex:10,00,02,80,10,00,00,00\n"
    "\"Wallpaper\"=\"C:\\\\users\\\\player\\\\\\\"sky\\\" \\xe9t\\x00e9e.bmp\"\n"
    "\n"
    "[Environment] 1765870001\n"
    "#time=1dc6e7a2b3c4d5f\n"
    "\"TEMP\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Local\\\\Temp\"\n"
    "\n"
    "[Software\\\\Valve\\\\Steam] 1765870002\n"
    "#time=1dc6e7a2b3c4d60\n"
    "\"Language\"=\"english\"\n"
    "\n";

inline const std::string kUserRegAfter =
    "\n"
    "[Software\\\\Wine\\\\Fonts\\\\Replacements] 1765870004\n"
    "#time=1dc6e7a2b3c4d62\n"
    "\"Fixedsys\"=hex(7):43,00,6f,00,75,00,72,00,69,00,65,00,72,00,20,00,4e,00,65,00,\\\n"
    "  77,00,00,00,00,00\n"
    "\"Tahoma\"=\"DejaVu Sans\"\n";

// The file with `configKey`, the lines of the game client's key (its header, time stamp and
// values, each ended by a line feed); without that key when it is empty.
inline std::string userReg(const std::string& configKey) {
    return kUserRegBefore + configKey +
           (configKey.empty() ? kUserRegAfter.substr(1) : kUserRegAfter);
}

inline const std::string kConfigKeyHeader =
    "[Software\\\\Webzen\\\\Mu\\\\Config] 1765870003\n"
    "#time=1dc6e7a2b3c4d61\n";

}  // namespace valmora::test
