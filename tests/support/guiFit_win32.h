// Whether the texts of a dialog template fit their controls with the fonts
// the controls got: every static text, button, check box and group box, its
// text measured in the control's own font against the control's client area.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct TextMisfit {
    int id;
    std::string text;
    int lineWidth, haveWidth;  // pixels: the text on one line, the room across
    int lines, roomLines;      // lines the text takes in that room, lines the control holds
};

// Creates the template (a child page under a hidden owner, a popup hidden),
// measures its controls and destroys it.
std::vector<TextMisfit> guiTemplateMisfits(HINSTANCE instance, int templateId);

// One line per misfit, for a test's failure message.
std::string guiDescribe(const std::vector<TextMisfit>& misfits);
