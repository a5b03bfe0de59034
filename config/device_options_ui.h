// The words of the Device Options page for what its rules decide
// (device_options_rules.h): the statistics field and the boot file field.
#pragma once

#include "config/device_options_rules.h"

#include <wx/string.h>

// "no bytes transmitted", "" or "<n> errors (~<p>%)" (translated).
wxString StatisticsText(const StatisticsView& statistics);
// The entry found, what went wrong with the search, "empty path!" or ""
// (translated).
wxString BootFileText(const BootFileView& bootFile);
