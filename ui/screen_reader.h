// What a screen reader reads for a page's fields.
#pragma once

#include <wx/string.h>

class wxStaticText;
class wxWindow;

// What a label reads, without its mnemonic and colon.
wxString LabelName(const wxStaticText* label);

// Tells screen readers that `field` is read as `name` and that `label`
// (where there is one) names it; its mnemonic then moves to the field too.
// With labelReadsName the label itself is read as `name` as well.
// GTK only: wx names a GTK field neither by the label before it nor by a
// name of its own (and Windows' accessibility layer is not built).
void NameForScreenReaders(wxStaticText* label, wxWindow* field, const wxString& name,
                          bool labelReadsName);

// Names `field` by the label created right before it (its previous sibling),
// as `before` + the label's name + `after`; with labelReadsName the label is
// read so too. Returns the name, "" when no label comes before the field.
wxString NameByLabelBefore(wxWindow* field, const wxString& before = wxString(),
                           const wxString& after = wxString(), bool labelReadsName = false);
