// The words of the Device Options page for what its rules decide.
#include "config/device_options_words.h"

#include <wx/intl.h>

// The default word: looks the English text up in the loaded wx catalogs.
wxString Translated(const char* text) { return wxGetTranslation(text); }

wxString StatisticsText(const StatisticsView& statistics, const Translate& word) {
    switch (statistics.state) {
    case StatisticsState::Blank: return wxEmptyString;
    // wxTRANSLATE only marks the literal for catalog extraction. Whether it is translated is up to
    // `word`, so the command line can keep the English.
    case StatisticsState::NothingMoved: return word(wxTRANSLATE("no bytes transmitted"));
    case StatisticsState::Errors:
        // The format itself goes through `word`, so a translation must keep both %lu and the
        // doubled %% that prints one percent sign. Example: errors 3 and percent 12 give "3 errors
        // (~12%)".
        return wxString::Format(word(wxTRANSLATE("%lu errors (~%lu%%)")),
                                static_cast<unsigned long>(statistics.errors),
                                static_cast<unsigned long>(statistics.percent));
    }
    return wxEmptyString;
}

wxString BootFileText(const BootFileView& bootFile, const Translate& word) {
    switch (bootFile.state) {
    case BootFileState::Blank: return wxEmptyString;
    // Passed back as it stands and never through `word`.
    case BootFileState::Found: return bootFile.entry;
    case BootFileState::NoneFound: return word(wxTRANSLATE("none found"));
    case BootFileState::MultipleFound: return word(wxTRANSLATE("multiple files found!"));
    case BootFileState::ConnectionFailed: return word(wxTRANSLATE("connection failed"));
    case BootFileState::EmptyPath: return word(wxTRANSLATE("empty path!"));
    }
    return wxEmptyString;
}
