// File > Save report ...: asks where, writes the service report as HTML, CSV or JSON
// and says when that failed.
#pragma once

class DeviceSet;
class wxWindow;

void SaveServiceReport(wxWindow* parent, DeviceSet& registry);
