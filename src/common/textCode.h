// Text between the terminal, the reader, files and JSON, for the console
// tools, the GUI programs and the reader profiles.
//
// The reader holds code page 936 (GBK), on the link and in its configuration
// record. The terminal is UTF-8 on Linux and the ANSI code page on Windows,
// which is also the code page of the programs' own texts. JSON is UTF-8
// everywhere. A byte the target code cannot hold becomes '?'.
#pragma once

#include <filesystem>
#include <string>

// Typed text to the reader's code page, and the reader's text for the terminal.
std::string textToWire(const std::string& terminalText);
std::string textFromWire(const std::string& wireText);
// The first character of a UTF-8 text that the reader's code page cannot
// hold, which textToWire would make '?'; U+FFFD for bytes that are no UTF-8;
// 0 when every character fits.
char32_t textOutsideWire(const std::string& utf8);
// Whether the reader's code page holds one character.
bool textWireHolds(char32_t c);
// The terminal's text (or a text of the program) as UTF-8, and back.
std::string textToUtf8(const std::string& terminalText);
std::string textFromUtf8(const std::string& utf8);
// Text meant as UTF-8 made fit for JSON: what is well-formed stays as it is,
// every other byte is written as \xNN (e.g. a file name typed in another
// code page).
std::string textUtf8Escaped(const std::string& text);
// Text meant as UTF-8 made safe to print on a terminal: as textUtf8Escaped,
// and control characters (U+0000..U+001F, U+007F..U+009F) and the
// direction overrides (U+202A..U+202E, U+2066..U+2069), which could move the
// cursor, clear the screen or reorder what is shown, as \xNN per byte.
std::string textTerminalEscaped(const std::string& text);
// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF); 0 when there is none. left > 0.
size_t textUtf8SequenceAt(const unsigned char* p, size_t left);
// A file name as the terminal (or a dialog of the program) gives it, as a path
// that names the same file on every system.
inline std::filesystem::path textPath(const std::string& terminalText) {
    return std::filesystem::u8path(textToUtf8(terminalText));
}
