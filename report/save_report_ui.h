// File > Save report ...: asks where, writes the service report as HTML or CSV
// and says when that failed.
#pragma once

class wxWindow;

void SaveServiceReport(wxWindow* parent);
