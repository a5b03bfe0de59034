// File > Save report ...: asks where, writes the service report as HTML, CSV or JSON
// and says when that failed.
#pragma once

class wxWindow;

void SaveServiceReport(wxWindow* parent);
