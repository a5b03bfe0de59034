// The words of the Device Options page for what its rules decide.
#include "config/device_options_ui.h"

#include <wx/intl.h>

// Turns the decided statistics state into the field's text. Both counts are widened to unsigned
// long so they match the %lu conversions, whatever their own type.
wxString StatisticsText(const StatisticsView& statistics) {
    switch (statistics.state) {
    case StatisticsState::Blank: return wxEmptyString;
    case StatisticsState::NothingMoved: return _("no bytes transmitted");
    case StatisticsState::Errors:
        return wxString::Format(_("%lu errors (~%lu%%)"),
                                static_cast<unsigned long>(statistics.errors),
                                static_cast<unsigned long>(statistics.percent));
    }
    // Reached only for a value outside the listed states; the field then shows nothing.
    return wxEmptyString;
}

wxString BootFileText(const BootFileView& bootFile) {
    switch (bootFile.state) {
    case BootFileState::Blank: return wxEmptyString;
    // The entry found is shown as it stands and is not translated, unlike the texts of every other
    // state.
    case BootFileState::Found: return bootFile.entry;
    case BootFileState::NoneFound: return _("none found");
    case BootFileState::MultipleFound: return _("multiple files found!");
    case BootFileState::ConnectionFailed: return _("connection failed");
    case BootFileState::EmptyPath: return _("empty path!");
    }
    return wxEmptyString;
}
