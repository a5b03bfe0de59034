// Where the Device Options page was drawn: the places of its controls at
// 96 DPI and the frames painted around them. The page's drawing, kept apart
// from its code as a dialog's resource would be; only the page includes it.
#pragma once

#include "images/status_images.h"

#include <wx/gdicmn.h>
#include <wx/intl.h>

namespace device_options_layout {

// Where the controls sit at 96 DPI (a width or height of -1 takes the
// control's own); the layout scales and measures from there, and paints the
// frames around them.
const wxRect kSelectorRect(166, 31, 319, 21);  // grows upwards, not above:
constexpr int kSelectorTop = 18;
const wxRect kRefreshRect(166, 66, 74, 24);
const wxRect kSaveRect(269, 66, 113, 24);
const wxRect kRebootRect(411, 66, 74, 24);
const wxRect kRestoreRect(508, 66, 124, 24);
const wxRect kVersionRect(105, 136, 55, -1);
const wxRect kRtosRect(204, 136, 200, -1);
const wxRect kStatisticsRect(378, 190, 158, -1);
const wxRect kUsbRect(59, 278, -1, -1);
const wxRect kSdRect(150, 278, -1, -1);
const wxRect kFtpRect(216, 278, -1, -1);
const wxRect kBaudRateRect(421, 273, 115, -1);
const wxRect kBootRect(59, 327, -1, -1);
const wxRect kBootPathRect(151, 323, 162, -1);
const wxRect kBootFileRect(377, 323, 159, -1);
const wxRect kDeviceNameRect(151, 374, 162, -1);
// Shown only for a device outside this computer's networks; its own width.
const wxRect kMoveIntoMyNetworkRect(345, 372, -1, 24);
const wxRect kIpRect(189, 430, 123, -1);
const wxRect kNetmaskRect(189, 465, 123, -1);
const wxRect kGatewayRect(189, 500, 123, -1);
const wxRect kDhcpRect(189, 535, -1, -1);
const wxRect kLocalAddressesRect(135, 566, 175, -1);
const wxRect kFtpServerRect(415, 430, 123, -1);
const wxRect kFtpUserRect(415, 465, 123, -1);
const wxRect kFtpPasswordRect(415, 500, 123, -1);
const wxRect kShowPasswordRect(545, 503, -1, -1);
const wxRect kStatisticsLampRect(303, 179, kLampWidth, kLampHeight);
const wxRect kFtpLampRect(415, 536, kLampWidth, kLampHeight);
// What an address field must show whole.
const char kLongestAddress[] = "255.255.255.255";

const wxRect kDrivesGroup(22, 260, 280, 50);

// Painted frames and captions. Outer groups first; inner ones are drawn over them.
const struct {
    wxRect rect;
    const char* caption;
} kGroups[] = {
    {wxRect(10, 10, 631, 96), wxTRANSLATE("Device selection")},
    // Its top edge runs behind the device selector; the caption sits left of it.
    {wxRect(24, 58, 605, 40), wxTRANSLATE("Device option")},
    {wxRect(10, 118, 631, 118), wxTRANSLATE("Information")},
    {wxRect(22, 130, 607, 30), wxTRANSLATE("Versions")},
    {wxRect(22, 168, 607, 62), wxTRANSLATE("Serial communication")},
    {wxRect(10, 246, 631, 114), wxTRANSLATE("CNC settings")},
    {kDrivesGroup, wxTRANSLATE("Drives accessable from CNC")},
    {wxRect(332, 260, 297, 50), wxTRANSLATE("Serial communication")},
    {wxRect(22, 316, 607, 42), wxTRANSLATE("CNC boot option")},
    {wxRect(10, 368, 631, 40), wxTRANSLATE("Device info")},
    {wxRect(10, 416, 631, 196), wxTRANSLATE("Network settings")},
    // Below the outer caption; the top edges run behind the first fields.
    {wxRect(22, 428, 306, 176), wxTRANSLATE("Network")},
    {wxRect(118, 560, 202, 34), wxTRANSLATE("Local IPs")},
    {wxRect(332, 428, 297, 176), wxTRANSLATE("FTP-Server")},
};

}  // namespace device_options_layout
