// The lines of CHIP.INI that a save changes, for the question before it.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

struct ChipIniChange {
    wxString before;  // empty with `added`
    wxString after;   // empty with `removed`
    bool added = false;
    bool removed = false;
};

// Line by line, line ends ignored (the saved file always has CR LF): the
// lines of `before` that are not in `after` and the other way round, a
// removed line followed by an added one paired as one change. Bytes are read
// one character each, as the file is 8-bit.
std::vector<ChipIniChange> ChangedChipIniLines(const std::string& before,
                                               const std::string& after);

// The value of every FTP_PASSWORD line hidden (an empty one stays empty):
// the page masks the password, so a list of lines shown to the user does too.
wxString MaskedChipIniLine(const wxString& line);
std::vector<ChipIniChange> MaskedChipIniChanges(std::vector<ChipIniChange> changes);
