// The words for what the Device Options rules decide (device_options_rules.h):
// the statistics field and the boot file field, as the page shows them and
// the service report writes them.
#pragma once

#include "config/device_options_rules.h"

#include <wx/string.h>

#include <functional>

// Turns an English text into the words of the output: translated for the
// window, as it stands for the command line.
using Translate = std::function<wxString(const char*)>;
wxString Translated(const char* text);

// "no bytes transmitted", "" or "<n> errors (~<p>%)".
wxString StatisticsText(const StatisticsView& statistics, const Translate& word = Translated);
// The entry found, what went wrong with the search, "empty path!" or "".
wxString BootFileText(const BootFileView& bootFile, const Translate& word = Translated);
