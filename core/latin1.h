// Text on the wire (FTP commands, shell lines, command 5) and in CHIP.INI is
// 8-bit ISO-8859-1: one byte per character, the character's code. A character
// beyond U+00FF has no byte; every place that turns text into bytes asks here
// first and refuses such text rather than sending something else.
#pragma once

#include <wx/string.h>

#include <string>

inline bool IsLatin1(wxUniChar c) { return c.GetValue() <= 0xFF; }
// True when every character has a byte.
bool IsLatin1(const wxString& text);
// The bytes of `text`; false (and `bytes` cut short) when a character has none.
bool ToLatin1(const wxString& text, std::string* bytes);
