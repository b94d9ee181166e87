/*
 * Turns the remembered settings into text and back, and moves them between a ToolSettings and the
 * page's inputs. toolSettingsParse and pageSettingsTake put each text value through the same check
 * and leave the field empty when it fails. kFields ties a control id to its member and check, and
 * the PageRole decides which of them a tool uses. The rectangle helpers serve the remembered
 * window place.
 */
#include "toolSettings.h"

#include <cstdlib>

#include "resourceIds.h"

namespace {

const char kSection[] = "[settings]";
constexpr int kPlaceLimit = 32000;
// The part of the caption that must stay on the screen to grab the window.
constexpr int kGripWidth = 48;
constexpr int kGripHeight = 24;

std::string trimmed(const std::string& s) {
    const size_t from = s.find_first_not_of(" \t");
    if (from == std::string::npos) return std::string();
    return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

// The length is tested before the callers convert, so strtol and atoi see five digits at most and
// cannot overflow. from must not exceed v.size(), or the subtraction wraps.
bool allDigits(const std::string& v, size_t from, size_t maxDigits) {
    const size_t n = v.size() - from;
    if (n == 0 || n > maxDigits) return false;
    for (size_t i = from; i < v.size(); ++i) {
        if (v[i] < '0' || v[i] > '9') return false;
    }
    return true;
}

// A decimal in [-kPlaceLimit, kPlaceLimit].
bool readPlace(const std::string& v, int* out) {
    const size_t from = (!v.empty() && v[0] == '-') ? 1 : 0;
    if (!allDigits(v, from, 5)) return false;
    const long n = std::strtol(v.c_str(), nullptr, 10);
    if (n < -kPlaceLimit || n > kPlaceLimit) return false;
    *out = int(n);
    return true;
}

// Which control each remembered key fills; the password has none.
struct Field {
    int id;
    std::string ToolSettings::*value;
    bool (*valid)(const std::string&);
};
// pageSettingsApply and pageSettingsTake pick up a new row by themselves; toolSettingsParse and
// toolSettingsFormat name their keys and need their own line.
const Field kFields[] = {
    {IDC_LISTEN_PORT, &ToolSettings::listenPort, toolSettingsPortValid},
    {IDC_DEVICE_NAME, &ToolSettings::deviceName, toolSettingsNameValid},
    {IDC_READER_ADDRESS, &ToolSettings::readerAddress, toolSettingsAddressValid},
};

}  // namespace

bool toolSettingsPortValid(const std::string& v) {
    if (!allDigits(v, 0, 5)) return false;
    const long port = std::strtol(v.c_str(), nullptr, 10);
    return port >= 1 && port <= 65535;
}

bool toolSettingsNameValid(const std::string& v) {
    if (v.empty() || v.size() > PAGE_NAME_TEXT_MAX) return false;
    // Blanks at the ends would not survive the file's trimming.
    if (v.front() == ' ' || v.back() == ' ') return false;
    for (size_t i = 0; i < v.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(v[i]);
        if (b < 0x20 || b == 0x7F || b == 0x80 || b == 0xFF) return false;
        if (b < 0x80) continue;
        // A two-byte character, whole.
        const unsigned char trail = i + 1 < v.size() ? static_cast<unsigned char>(v[i + 1]) : 0;
        // A lead byte at the very end gets trail 0 and fails here, so a name cut inside a
        // character is refused.
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
        // Steps over the trail byte, which may be 0x80 although that value is refused as a first
        // byte.
        ++i;
    }
    return true;
}

bool toolSettingsAddressValid(const std::string& v) {
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        // The fourth part runs to the end of the text, so a fifth shows up as a stray dot:
        // "1.2.3.4.5" leaves "4.5", which allDigits refuses.
        size_t end = part < 3 ? v.find('.', at) : v.size();
        if (end == std::string::npos) return false;
        const std::string digits = v.substr(at, end - at);
        if (!allDigits(digits, 0, 3) || std::atoi(digits.c_str()) > 255) return false;
        at = end + 1;
    }
    return true;
}

ToolSettings toolSettingsParse(const std::string& text) {
    ToolSettings s;
    if (text.size() > TOOL_SETTINGS_FILE_MAX) return s;
    bool inSection = false;
    bool hasLeft = false, hasTop = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline; at then lands past the end and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // Another heading closes the section, and its keys are skipped until [settings] comes
            // again.
            inSection = line == kSection;
            continue;
        }
        // The first '=' splits the line, so a device name may contain one.
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        // The last line of a key decides, a bad one included.
        if (key == "left") {
            hasLeft = readPlace(value, &s.left);
        } else if (key == "top") {
            hasTop = readPlace(value, &s.top);
        } else if (key == "listenPort") {
            s.listenPort = toolSettingsPortValid(value) ? value : std::string();
        } else if (key == "deviceName") {
            s.deviceName = toolSettingsNameValid(value) ? value : std::string();
        } else if (key == "readerAddress") {
            s.readerAddress = toolSettingsAddressValid(value) ? value : std::string();
        }
    }
    s.placed = hasLeft && hasTop;
    // One coordinate alone is no place. The one that was read is cleared too, so an unplaced
    // result has 0 in both.
    if (!s.placed) s.left = s.top = 0;
    return s;
}

std::string toolSettingsFormat(const ToolSettings& s) {
    std::string out = "; Remembered between runs; delete the file to forget.\r\n";
    out += kSection;
    out += "\r\n";
    auto put = [&out](const char* key, const std::string& v) {
        if (!v.empty()) out += std::string(key) + "=" + v + "\r\n";
    };
    put("listenPort", s.listenPort);
    put("deviceName", s.deviceName);
    put("readerAddress", s.readerAddress);
    // The flag decides and not the values, since 0 is a valid coordinate.
    if (s.placed) {
        put("left", std::to_string(s.left));
        put("top", std::to_string(s.top));
    }
    return out;
}

bool toolSettingsPlaceShown(const SettingsRect& window, const SettingsRect& screen) {
    const int right = window.right < screen.right ? window.right : screen.right;
    const int left = window.left > screen.left ? window.left : screen.left;
    // The shared width must reach the grip and the top strip must lie wholly inside. On a screen
    // from 0 to 1920, a window from 1880 to 2200 shows 40 and fails; from 1870 it shows 50 and
    // passes.
    return right - left >= kGripWidth && window.top >= screen.top &&
           window.top + kGripHeight <= screen.bottom;
}

SettingsRect toolSettingsWorkspaceToScreen(const SettingsRect& place, const SettingsRect& monitor,
                                           const SettingsRect& work) {
    // Shifts by the work area's offset within its monitor: with a 40-pixel bar along the top, a
    // place with top 100 becomes 140 on the screen.
    const int dx = work.left - monitor.left;
    const int dy = work.top - monitor.top;
    return {place.left + dx, place.top + dy, place.right + dx, place.bottom + dy};
}

void pageSettingsApply(const ToolSettings& s, PageControls& c, const PageRole& role) {
    for (int i = 0; i < role.linkInputCount; ++i) {
        for (const Field& f : kFields) {
            // An empty field means nothing is remembered, so the control keeps the text it has.
            if (f.id == role.linkInputs[i] && !(s.*f.value).empty())
                c.setText(f.id, (s.*f.value).c_str());
        }
    }
}

void pageSettingsTake(ToolSettings& s, PageControls& c, const PageRole& role) {
    for (int i = 0; i < role.linkInputCount; ++i) {
        for (const Field& f : kFields) {
            if (f.id != role.linkInputs[i]) continue;
            const std::string v = c.text(f.id, PAGE_NAME_TEXT_MAX);
            // A refused value also wipes the one remembered before, and toolSettingsFormat then
            // writes no line for it.
            s.*f.value = f.valid(v) ? v : std::string();
        }
    }
}
