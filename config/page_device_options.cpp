// The Device Options page.
#include "config/page_device_options.h"

#include "app/my_frame.h"
#include "config/address_in_use.h"
#include "config/chip_ini.h"
#include "config/chip_ini_backup.h"
#include "config/device_options_rules.h"
#include "config/device_options_words.h"
#include "config/network_config.h"
#include "config/settings_save.h"
#include "core/device_info.h"
#include "core/network_operation.h"
#include "device/device_search.h"
#include "device/device_selector_ui.h"
#include "device/reboot_wait_ui.h"
#include "images/page_background.h"
#include "images/status_images.h"

#include <wx/choicdlg.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstdint>
#include <memory>

namespace {

// Where the controls sit (a width or height of -1 takes the control's own);
// the painted background is drawn around them.
const wxRect kSelectorRect(166, 31, -1, -1);
// The refresh button gets only this position; CreateRefreshButton is handed no size, and the row's
// other buttons share its y of 66.
const wxRect kRefreshRect(166, 66, -1, -1);
const wxRect kSaveRect(269, 66, 113, 24);
const wxRect kRebootRect(411, 66, 74, 24);
const wxRect kRestoreRect(508, 66, 124, 24);
// CreateText keeps this width (55) even when the label it is given is longer.
const wxRect kVersionRect(105, 136, 55, -1);
const wxRect kRtosRect(204, 136, 200, -1);
// Its painted label is placed beside the statistics lamp, not beside this field.
const wxRect kStatisticsRect(378, 190, 158, -1);
const wxRect kUsbRect(59, 278, -1, -1);
const wxRect kSdRect(150, 278, -1, -1);
const wxRect kFtpRect(216, 278, -1, -1);
const wxRect kBaudRateRect(421, 273, 115, -1);
const wxRect kBootRect(59, 327, -1, -1);
const wxRect kBootPathRect(151, 323, 162, -1);
const wxRect kBootFileRect(377, 323, 159, -1);
const wxRect kDeviceNameRect(151, 374, 162, -1);
const wxRect kIpRect(189, 430, 123, -1);
const wxRect kNetmaskRect(189, 465, 123, -1);
const wxRect kGatewayRect(189, 500, 123, -1);
const wxRect kDhcpRect(189, 535, -1, -1);
const wxRect kLocalAddressesRect(135, 566, 175, -1);
const wxRect kFtpServerRect(415, 430, 123, -1);
const wxRect kFtpUserRect(415, 465, 123, -1);
const wxRect kFtpPasswordRect(415, 500, 123, -1);
const wxRect kShowPasswordRect(545, 503, -1, -1);
// OnPaint draws the lamp bitmaps at these points. CreateBackground puts a white square of
// kLampWidth by kLampHeight and the lamps' labels there.
const wxPoint kStatisticsLampAt(303, 179);
const wxPoint kFtpLampAt(415, 536);

// The rates the CNC link offers, fastest first; the fastest is also what a
// device with any other stored rate is shown (and saved) with.
const unsigned long kBaudRates[] = {125000, 115200, 57600, 38400, 19200, 9600};

// Pause before the reboot after new settings were sent: a device on DHCP
// needs longer to take them.
const RebootPauses kSettingsPauses{6000, 3000};

// Every progress dialog of the page runs from 0 to this. The steps below are fixed marks for each
// stage of a save or restore, in the order 5, 10, 40, 70; they do not measure work done.
constexpr int kSaveMaximum = 100;
constexpr int kReadingChipIniStep = 5;
constexpr int kSavingChipIniStep = 10;
constexpr int kSendingNetworkStep = 40;
constexpr int kPuttingBackStep = 70;

// Named because it serves twice: as a painted group and as the anchor of an "i" symbol.
const wxRect kDrivesGroup(22, 260, 280, 50);

// Painted frames and captions. Outer groups first; inner ones are drawn over them.
const BackgroundGroup kGroups[] = {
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

// Which side of its anchor LabelBeside puts a label on.
enum class Side { Left, Right };
// Pixels between a left label's last column and the control it names.
constexpr int kLabelGap = 6;
// A check box's own frame leaves room on its right already.
constexpr int kBoxLabelGap = 2;

// Built on the first call and shared from then on. Every label is measured in this font.
const wxFont& LabelFont() {
    static const wxFont font(wxFontInfo(8).Family(wxFONTFAMILY_SWISS));
    return font;
}

// A painted label beside a control, centred on it vertically.
BackgroundLabel LabelBeside(const wxRect& control, Side side, const char* text) {
    // A memory DC with no bitmap selected is enough to measure text.
    wxMemoryDC dc;
    dc.SetFont(LabelFont());
    // The translated text is measured, so a longer translation still ends kLabelGap before its
    // control.
    const wxSize extent = dc.GetTextExtent(wxGetTranslation(text));
    // Centred vertically. Example: a control at y 430 that is 23 high and a text 13 high give y =
    // 430 + 5 = 435.
    const int y = control.y + (control.height - extent.y) / 2;
    // GetRight is the control's last column, so the +1 starts just past it. Example on the left:
    // ip_ at x 189 and a text 14 wide give 189 - 6 - 14 = 169.
    const int x = side == Side::Left ? control.x - kLabelGap - extent.x
                                     : control.GetRight() + 1 + kBoxLabelGap;
    // Keeps the untranslated text, not the one that was measured.
    return {wxPoint(x, y), text};
}

// Saved and NothingLoaded fall through to "Unknown error": the page calls this only for a failed
// save or restore.
wxString ChipIniSaveMessage(ChipIniSaveResult result) {
    switch (result) {
    case ChipIniSaveResult::ConnectionFailed: return _("Error opening FTP-connection!");
    case ChipIniSaveResult::NotWritten:
        return wxString(_("Error saving chip.ini!")) + "\n" +
               _("The device keeps the CHIP.INI it had; nothing was changed.");
    case ChipIniSaveResult::ReadBackDiffered:
        return wxString(_("Error saving chip.ini!")) + "\n" +
               _("The file read back from the device differed from the one sent. The previous "
                 "CHIP.INI was put back; nothing was changed.");
    case ChipIniSaveResult::MayBeDamaged:
        return wxString(_("Error saving chip.ini!")) + "\n" +
               _("The previous CHIP.INI could not be put back: the device's CHIP.INI may be "
                 "damaged. Do not switch the device off; restore CHIP.INI as soon as it can be "
                 "reached again.");
    case ChipIniSaveResult::NotKept:
        return _("No copy of the device's CHIP.INI could be kept on this computer, so nothing "
                 "was written. Check that your data folder can be written.");
    case ChipIniSaveResult::ChangedOnDevice:
        return _("CHIP.INI was changed on the device after it was read for this save, so "
                 "nothing was written. Press \"Save and reboot\" again to see the changes.");
    case ChipIniSaveResult::Saved:
    case ChipIniSaveResult::NothingLoaded: break;
    }
    return _("Unknown error");
}

// All six transport failures share one message. Taken and UnusableInput fall through to "Unknown
// error", because the page never shows them as errors.
wxString NetworkConfigMessage(NetworkConfigResult result) {
    switch (result) {
    case NetworkConfigResult::NoSocket:
    case NetworkConfigResult::NoNonBlockingMode:
    case NetworkConfigResult::NoBroadcast:
    case NetworkConfigResult::BindFailed:
    case NetworkConfigResult::SendFailed:
    case NetworkConfigResult::ReceiveFailed: return _("Communication error!");
    case NetworkConfigResult::NoReply: return _("Timout receiving answer!");
    case NetworkConfigResult::Refused: return _("Password wrong or needed!");
    case NetworkConfigResult::ChangeFailed: return _("Configuration change failed!");
    case NetworkConfigResult::Taken:
    case NetworkConfigResult::UnusableInput: break;
    }
    return _("Unknown error");
}

// What is wrong with a CHIP.INI value, for the field named.
wxString ChipIniValueMessage(ChipIniValueProblem problem, const wxString& field) {
    // `field` is the already translated field name. None gives an empty text.
    switch (problem) {
    case ChipIniValueProblem::LeadingQuote:
        return wxString::Format(_("The %s must not start with a quotation mark (\"): "
                                  "CHIP.INI would not keep it as typed."),
                                field);
    case ChipIniValueProblem::ControlCharacter:
        return wxString::Format(
            _("The %s must not contain tabs, line breaks or other control characters."), field);
    case ChipIniValueProblem::NotEightBit:
        return wxString::Format(_("The %s contains a character the device cannot store. "
                                  "Use Western European letters only."),
                                field);
    case ChipIniValueProblem::None: break;
    }
    return wxString();
}

// Names the field and says what it must hold: the technician has to know
// which of the three to correct.
wxString AddressCheckMessage(const AddressCheck& check) {
    // Only NotFourNumbers depends on the field. The default branch covers the IP address and any
    // other field.
    switch (check.problem) {
    case AddressProblem::NotFourNumbers:
        switch (check.field) {
        case AddressField::Netmask:
            return _("The netmask must be four numbers from 0 to 255, such as 255.255.255.0.");
        case AddressField::Gateway:
            return _("The gateway must be empty or four numbers from 0 to 255, "
                     "such as 192.168.0.1.");
        default:
            return _("The IP address must be four numbers from 0 to 255, such as 192.168.0.10.");
        }
    case AddressProblem::NotContiguous:
        return _("The netmask is not valid: its bits must be set from the left without a gap, "
                 "such as 255.255.255.0.");
    case AddressProblem::NetworkAddress:
        return _("The IP address is the address of the network itself. "
                 "Choose another IP address for the device.");
    case AddressProblem::BroadcastAddress:
        return _("The IP address is the broadcast address of its network. "
                 "Choose another IP address for the device.");
    case AddressProblem::OutsideSubnet:
        return _("The gateway is not in the network of the IP address and netmask. "
                 "Leave it empty or enter a gateway in that network.");
    // Any problem not listed, including none, ends here.
    default: return _("Unknown error");
    }
}

// Modal: it returns once the user has closed the box.
void ShowError(wxWindow* parent, const wxString& text, const wxString& caption) {
    wxMessageBox(text, caption, wxOK | wxICON_ERROR, parent);
}

// Drops blanks on both sides, so a value judged and a value saved are the same text.
wxString Trimmed(const wxTextCtrl* field) {
    wxString text = field->GetValue();
    text.Trim(true).Trim(false);
    return text;
}

// The flags given by the caller are ORed onto the common ones, so read-only and password fields
// keep the sunken border. wxTE_PROCESS_ENTER makes Enter produce a text-enter event in the field
// itself.
wxTextCtrl* CreateField(wxWindow* page, const wxRect& where, long style = 0) {
    return new wxTextCtrl(page, wxID_ANY, wxEmptyString, where.GetPosition(), where.GetSize(),
                          wxTE_PROCESS_ENTER | wxBORDER_SUNKEN | style);
}

// Created with its exact rect, so the buttons keep the widths of their rects.
wxButton* CreateButton(wxWindow* page, const wxRect& where, const wxString& label) {
    return new wxButton(page, wxID_ANY, label, where.GetPosition(), where.GetSize());
}

// Filled by the page, so it keeps the size it was given.
wxStaticText* CreateText(wxWindow* page, const wxRect& where) {
    // wxST_NO_AUTORESIZE keeps the rect when SetLabel later puts in longer or shorter text.
    return new wxStaticText(page, wxID_ANY, wxEmptyString, where.GetPosition(), where.GetSize(),
                            wxST_NO_AUTORESIZE);
}

// Only the position is used, so the box takes its own size. It has no label of its own: its label
// is painted on the background.
wxCheckBox* CreateBox(wxWindow* page, const wxRect& where, const wxString& toolTip) {
    auto* box = new wxCheckBox(page, wxID_ANY, wxEmptyString, where.GetPosition());
    if (!toolTip.empty()) box->SetToolTip(toolTip);
    // An empty tool tip leaves the box without one.
    return box;
}

}  // namespace

// Every button and combo box event that reaches the panel comes here. The handlers check the
// source themselves and Skip any other.
wxBEGIN_EVENT_TABLE(NBpageDeviceOptions, wxPanel)
    EVT_PAINT(NBpageDeviceOptions::OnPaint)
    EVT_BUTTON(wxID_ANY, NBpageDeviceOptions::OnPageButton)
    EVT_COMBOBOX(wxID_ANY, NBpageDeviceOptions::OnDeviceSelected)
wxEND_EVENT_TABLE()

NBpageDeviceOptions::NBpageDeviceOptions(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    // The look is applied before any child exists.
    ApplyPageLook(this, PageBlue());
    CreateControls();
    // Must follow CreateControls: labels and wells are placed from the controls' actual rects.
    CreateBackground();
    // The three lamp bitmaps are owned by the page and freed in the destructor; LampFor hands out
    // pointers to them.
    lampGood_ = new wxBitmap(LampGoodBitmap());
    lampBad_ = new wxBitmap(LampBadBitmap());
    lampUnknown_ = new wxBitmap(LampUnknownBitmap());

    // The frame is still being built: the Local FTP-server page is settled by
    // the first real fill.
    ::FillDeviceSelector(selector_);
    // Without a current device it returns at once, and the controls keep the state CreateControls
    // gave them.
    FillDeviceOptions();
}

// Only the background and the lamps are heap objects of the page itself; the child controls go
// with the panel.
NBpageDeviceOptions::~NBpageDeviceOptions() {
    delete background_;
    delete lampGood_;
    delete lampBad_;
    delete lampUnknown_;
}

// Created in tab order.
void NBpageDeviceOptions::CreateControls() {
    // Siblings take tab order from creation order, so this sequence is the order Tab follows.
    selector_ = CreateDeviceSelector(this, kSelectorRect.GetPosition());
    refresh_ = CreateRefreshButton(this, kRefreshRect.GetPosition(),
                                   _("Reload device-list and directory"));
    save_ = CreateButton(this, kSaveRect, _("Save and reboot"));
    save_->SetToolTip(_("Change the device"));
    reboot_ = CreateButton(this, kRebootRect, _("Reboot"));
    reboot_->SetToolTip(_("Reboot the device"));
    restore_ = CreateButton(this, kRestoreRect, _("Restore CHIP.INI ..."));
    restore_->SetToolTip(_("Write a copy of CHIP.INI kept on this computer back to the device"));

    version_ = CreateText(this, kVersionRect);
    rtos_ = CreateText(this, kRtosRect);
    statistics_ = CreateField(this, kStatisticsRect, wxTE_READONLY);

    usb_ = CreateBox(this, kUsbRect,
                     _("Enable the USB-storage (drive B) for use by the controller."));
    sd_ = CreateBox(this, kSdRect, _("Enable the SD-card (drive D) for use by the controller."));
    ftp_ = CreateBox(this, kFtpRect,
                     _("Enable the FTP-server (drive Z) for use by the controller."));

    baudRate_ = new wxComboBox(this, wxID_ANY, wxEmptyString, kBaudRateRect.GetPosition(),
                               kBaudRateRect.GetSize(), 0, nullptr, wxCB_READONLY);
    // Each rate goes in both as text and as its number stored in the item's client data.
    // SaveAndReboot reads the number back through the selected index.
    for (unsigned long rate : kBaudRates) {
        baudRate_->Append(wxString::Format("%lu", rate),
                          reinterpret_cast<void*>(static_cast<std::uintptr_t>(rate)));
    }
    // Shown before any device is filled in; FillDeviceOptions sets the device's rate through
    // ShownBaudRate.
    baudRate_->SetValue(wxString::Format("%lu", kBaudRates[0]));
    baudRate_->SetToolTip(_("Baudrate"));

    boot_ = CreateBox(this, kBootRect, _("Boot using the given bootfile"));
    bootPath_ = CreateField(this, kBootPathRect);
    bootPath_->SetToolTip(
        _("The path to boot from.\nDrive B: is the USB-stick,\ndrive D: the SD-card"));
    bootFile_ = CreateField(this, kBootFileRect, wxTE_READONLY);
    bootFile_->SetToolTip(_("The file to boot from."));
    deviceName_ = CreateField(this, kDeviceNameRect);

    ip_ = CreateField(this, kIpRect);
    netmask_ = CreateField(this, kNetmaskRect);
    gateway_ = CreateField(this, kGatewayRect);
    dhcp_ = CreateBox(this, kDhcpRect, _("DHCP"));
    localAddresses_ = CreateText(this, kLocalAddressesRect);
    localAddresses_->SetForegroundColour(*wxWHITE);

    ftpServer_ = CreateField(this, kFtpServerRect);
    ftpUser_ = CreateField(this, kFtpUserRect);
    // Masked: the page must not show a password to whoever looks at the screen.
    ftpPassword_ = CreateField(this, kFtpPasswordRect, wxTE_PASSWORD);
    // The technician has to copy this password to the workstation's FTP
    // server, so it can be shown on request. GTK cannot unmask a field, so a
    // plain twin takes its place while "Show" is set.
    ftpPasswordShown_ = CreateField(this, kFtpPasswordRect);
    // The twin stays hidden until "Show" is set; OnShowPassword swaps the two fields.
    ftpPasswordShown_->Hide();
    showPassword_ = CreateBox(this, kShowPasswordRect, _("Show the password"));
    // Bound directly, because the event table handles only paint, button and combo box events.
    showPassword_->Bind(wxEVT_CHECKBOX, &NBpageDeviceOptions::OnShowPassword, this);

    // Nothing of CHIP.INI is editable until a device with a loaded CHIP.INI is filled in. The rate
    // box is not in that list; FillDeviceOptions enables it on its own.
    EnableChipIniControls(false);
    dhcp_->SetValue(false);
}

void NBpageDeviceOptions::CreateBackground() {
    BackgroundLayout layout;
    layout.groups.assign(std::begin(kGroups), std::end(kGroups));

    // The lamps are bitmaps, not controls, so their rects are built from the fixed points and the
    // lamp size.
    const wxRect statisticsLamp(kStatisticsLampAt, wxSize(kLampWidth, kLampHeight));
    const wxRect ftpLamp(kFtpLampAt, wxSize(kLampWidth, kLampHeight));
    const struct {
        wxRect anchor;
        Side side;
        const char* text;
    } labels[] = {
        {selector_->GetRect(), Side::Left, wxTRANSLATE("Active device")},
        {version_->GetRect(), Side::Left, wxTRANSLATE("PC serv:")},
        {rtos_->GetRect(), Side::Left, wxTRANSLATE("RT OS:")},
        {statisticsLamp, Side::Left, wxTRANSLATE("Status serial communication (Varimesh/CNC)")},
        {usb_->GetRect(), Side::Right, wxTRANSLATE("USB (B:)")},
        {sd_->GetRect(), Side::Right, wxTRANSLATE("SD (D:)")},
        {ftp_->GetRect(), Side::Right, wxTRANSLATE("FTP (Z:)")},
        {baudRate_->GetRect(), Side::Left, wxTRANSLATE("Baudrate:")},
        {boot_->GetRect(), Side::Right, wxTRANSLATE("enable")},
        {bootPath_->GetRect(), Side::Left, wxTRANSLATE("Path:")},
        {bootFile_->GetRect(), Side::Left, wxTRANSLATE("Bootfile:")},
        {deviceName_->GetRect(), Side::Left, wxTRANSLATE("Device name:")},
        {ip_->GetRect(), Side::Left, wxTRANSLATE("IP:")},
        {netmask_->GetRect(), Side::Left, wxTRANSLATE("Netmask:")},
        {gateway_->GetRect(), Side::Left, wxTRANSLATE("Gateway:")},
        {dhcp_->GetRect(), Side::Left, wxTRANSLATE("DHCP:")},
        {dhcp_->GetRect(), Side::Right, wxTRANSLATE("enable")},
        {ftpServer_->GetRect(), Side::Left, wxTRANSLATE("IP:")},
        {ftpUser_->GetRect(), Side::Left, wxTRANSLATE("User:")},
        {ftpPassword_->GetRect(), Side::Left, wxTRANSLATE("Password:")},
        {showPassword_->GetRect(), Side::Right, wxTRANSLATE("Show")},
        // "Status -" over "FTP:", together centred on the lamp.
        {wxRect(ftpLamp.x, ftpLamp.y, ftpLamp.width, ftpLamp.height / 2 + 4), Side::Left,
         wxTRANSLATE("Status -")},
        {wxRect(ftpLamp.x, ftpLamp.y + ftpLamp.height / 2 - 4, ftpLamp.width,
                ftpLamp.height / 2 + 4),
         Side::Left, wxTRANSLATE("FTP:")},
    };
    // Each anchor and side becomes one positioned label measured by LabelBeside.
    for (const auto& label : labels) {
        layout.labels.push_back(LabelBeside(label.anchor, label.side, label.text));
    }

    // Wells repeat the look of the controls so the page reads well even
    // before the controls are drawn over them.
    for (wxWindow* field : std::initializer_list<wxWindow*>{
             selector_, statistics_, baudRate_, bootPath_, bootFile_, deviceName_, ip_,
             netmask_, gateway_, ftpServer_, ftpUser_, ftpPassword_, version_, rtos_}) {
        // GetRect gives the size the control actually took, so a -1 in a layout rect is already
        // resolved here.
        layout.wells.push_back({WellKind::Field, field->GetRect()});
    }
    for (wxWindow* button : std::initializer_list<wxWindow*>{refresh_, save_, reboot_, restore_}) {
        layout.wells.push_back({WellKind::Button, button->GetRect()});
    }
    layout.wells.push_back({WellKind::WhiteSquare, statisticsLamp});
    layout.wells.push_back({WellKind::WhiteSquare, ftpLamp});

    // The decorative "i" symbols right of what they explain.
    constexpr int kInfoSize = 18;
    // Vertically centred on `r` and `gap` pixels past its right edge. Example: a field at y 190
    // that is 24 high gives a symbol at y 190 + 3 = 193.
    const auto infoRightOf = [](const wxRect& r, int gap) {
        return wxRect(r.GetRight() + gap, r.y + (r.height - kInfoSize) / 2, kInfoSize,
                      kInfoSize);
    };
    layout.wells.push_back({WellKind::InfoSymbol, infoRightOf(statistics_->GetRect(), 10)});
    // Anchored on the group frame rather than a control, so it sits right of the whole drives
    // frame.
    layout.wells.push_back({WellKind::InfoSymbol, infoRightOf(kDrivesGroup, 6)});
    layout.wells.push_back({WellKind::InfoSymbol, infoRightOf(baudRate_->GetRect(), 10)});
    layout.wells.push_back({WellKind::InfoSymbol, infoRightOf(bootFile_->GetRect(), 10)});
    layout.wells.push_back({WellKind::InfoSymbol, infoRightOf(ftpLamp, 10)});

    // Drawn once, with labels in the language active at construction. OnPaint only blits it and
    // then draws the lamps on top.
    background_ = new wxBitmap(DrawPageBackground(layout));
}

// Both password fields are switched together, so whichever one is visible follows the others.
void NBpageDeviceOptions::EnableChipIniControls(bool enable) {
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             usb_, sd_, ftp_, boot_, bootPath_, bootFile_, deviceName_, ftpServer_, ftpUser_,
             ftpPassword_, ftpPasswordShown_, showPassword_}) {
        control->Enable(enable);
    }
}

// The selector is filled first, so FillDeviceOptions reads the device it selects.
void NBpageDeviceOptions::UpdateView() {
    FillDeviceSelector();
    FillDeviceOptions();
}

void NBpageDeviceOptions::FillDeviceSelector() {
    ::FillDeviceSelector(selector_);
    // Keeps the Local FTP-server page in step with each fill. The constructor calls the free
    // function directly, so there this step is skipped.
    SyncLocalFtpPage(this);
}

// Copies the current device's record into the controls. Without a current device nothing changes.
void NBpageDeviceOptions::FillDeviceOptions() {
    const DeviceInfo* device = FindCurrentDevice();
    if (device == nullptr) return;
    const bool chipIni = device->chipIniLoaded;

    // ChangeValue, not SetValue: a fill raises no text-change events.
    ip_->ChangeValue(device->ipAddress);
    netmask_->ChangeValue(device->netmask);
    gateway_->ChangeValue(device->gateway);
    dhcp_->SetValue(device->dhcp);
    // The computer's own addresses are written again on every fill.
    localAddresses_->SetLabel(FormatLocalAddresses());

    deviceName_->ChangeValue(device->iniDeviceName);
    ftpServer_->ChangeValue(device->iniFtpServerIp);
    ftpUser_->ChangeValue(device->iniFtpUser);
    ftpPassword_->ChangeValue(device->iniFtpPassword);
    ftpPasswordShown_->ChangeValue(device->iniFtpPassword);

    // A device whose session failed cannot be rebooted by the program (see
    // OfferRebootAfterKeptChipIni), so the button is greyed.
    reboot_->Enable(!device->sessionFailed);
    // Green: the name stored in CHIP.INI only takes effect with a reboot.
    reboot_->SetBackgroundColour(StoredNameDiffers(*device) ? *wxGREEN : *wxWHITE);

    version_->SetLabel(device->versionText);
    rtos_->SetLabel(device->rtosVersion);
    // Uses the default Translate, so the field shows the translated words.
    statistics_->ChangeValue(StatisticsText(ShownStatistics(*device)));

    bootPath_->ChangeValue(device->iniBootFile);
    const BootFileView bootFile = ShownBootFile(*device);
    // Red marks a boot file state the rules flag as a warning.
    bootFile_->SetForegroundColour(bootFile.warn ? *wxRED : *wxBLACK);
    bootFile_->ChangeValue(BootFileText(bootFile));
    boot_->SetValue(device->iniSync);
    baudRate_->SetValue(ShownBaudRate(device->iniBaudrate));
    usb_->SetValue(device->driveBEnabled);
    sd_->SetValue(device->driveDEnabled);
    ftp_->SetValue(device->driveZEnabled);

    // CHIP.INI fields and the rate box are usable only when the device's CHIP.INI was loaded.
    EnableChipIniControls(chipIni);
    baudRate_->Enable(chipIni);
    // Repaints without erasing, so OnPaint draws the new device's lamps over the background.
    Refresh(false);
}

// Called without a dialog from the buttons, and with the reboot wait's dialog from RebootAndWait.
// The selector is filled before the options.
void NBpageDeviceOptions::RefreshDevices(wxProgressDialog* progress) {
    RunRefresh(this, progress, [this] { FillDeviceSelector(); },
               [this] { FillDeviceOptions(); });
}

// `waitFirst` is true only after a save sent new settings; kSettingsPauses gives the device time
// to take them.
void NBpageDeviceOptions::RebootAndWait(bool waitFirst) {
    RunRebootAndWait(this, waitFirst, kSettingsPauses,
                     [this](wxProgressDialog* dialog) { RefreshDevices(dialog); });
}

// The checks run in a fixed order: boot path, CHIP.INI values, command-5 words, then addresses.
// Then come the address-in-use question, reading CHIP.INI, the confirmation, the save and the
// reboot. Each refusal returns before anything is written.
void NBpageDeviceOptions::SaveAndReboot() {
    wxBusyCursor busy;
    const DeviceInfo* entry = FindCurrentDevice();
    if (entry == nullptr) return;

    // Checked even without CHIP.INI, although only a save with CHIP.INI uses it.
    const wxString bootPath = Trimmed(bootPath_);
    switch (CheckBootPath(bootPath)) {
    case BootPathCheck::BadCharacters:
        ShowError(this,
                  "Invalid characters in CNC boot option Path!\n"
                  "Allowed characters are A-Z, 0-9 and _-~:*\\.",
                  _("Varimesh - error"));
        return;
    case BootPathCheck::TooLong:
        ShowError(this,
                  "CNC boot option Path is too long!\nMax. 31 characters are allowed.",
                  _("Varimesh - error"));
        return;
    case BootPathCheck::Ok: break;
    }

    // A value the INI library would quote or escape, or that has no byte in
    // the 8-bit file, would reach the device changed: refuse it, naming the
    // field, before anything is written.
    if (!entry->chipIniText.empty()) {
        // Listed in page order: the first field with a problem is named and gets the focus.
        const struct {
            wxTextCtrl* field;
            const char* name;
        } values[] = {
            {deviceName_, wxTRANSLATE("device name")},
            {ftpServer_, wxTRANSLATE("FTP server's IP address")},
            {ftpUser_, wxTRANSLATE("FTP server's user")},
            {PasswordField(), wxTRANSLATE("FTP server's password")},
        };
        for (const auto& value : values) {
            // Judged trimmed, just as it is saved.
            const ChipIniValueProblem problem = CheckChipIniValue(Trimmed(value.field));
            if (problem == ChipIniValueProblem::None) continue;
            ShowError(this, ChipIniValueMessage(problem, wxGetTranslation(value.name)),
                      _("Varimesh - error"));
            value.field->SetFocus();
            value.field->SelectAll();
            return;
        }
    }

    // The device reads command 5 word by word. A value it would refuse must
    // stop us before CHIP.INI is written, or the file would hold settings
    // the device never confirmed.
    for (const wxTextCtrl* field : {ip_, netmask_, gateway_}) {
        // Read untrimmed: blanks around a value are allowed, but blanks inside it and line breaks
        // are not.
        if (!IsNetworkConfigWord(field->GetValue())) {
            ShowError(this,
                      _("Invalid IP, Netmask or Gateway!\n"
                        "Blanks are not allowed inside a value."),
                      _("Varimesh - error"));
            return;
        }
    }

    // Only what the user changed is judged: the device works with what it
    // reported (an isolated network's 0.0.0.0 gateway, say).
    const DeviceInfo shown = *entry;
    // The page's values as typed, judged against what the device reported, not against the page's
    // fields.
    const NetworkAddresses typed{Trimmed(ip_), Trimmed(netmask_), Trimmed(gateway_),
                                 dhcp_->GetValue()};
    const AddressCheck addresses = CheckNetworkAddresses(typed, ReportedNetworkAddresses(shown));
    if (!addresses.ok()) {
        ShowError(this, AddressCheckMessage(addresses), _("Varimesh - error"));
        // The message names the field, and the matching control gets the focus so it can be
        // corrected; any other field means the IP address.
        wxTextCtrl* field = addresses.field == AddressField::Netmask   ? netmask_
                            : addresses.field == AddressField::Gateway ? gateway_
                                                                       : ip_;
        field->SetFocus();
        field->SelectAll();
        return;
    }

    const std::int32_t serial = shown.serial;
    const wxString name = shown.name;
    // Without a loaded CHIP.INI its controls hold nothing of the device's:
    // only the network settings change.
    const bool withChipIni = !shown.chipIniText.empty();
    ChipIniFields fields;
    if (withChipIni) {
        fields.deviceName = Trimmed(deviceName_);
        fields.ftpServerIp = Trimmed(ftpServer_);
        fields.ftpUser = Trimmed(ftpUser_);
        fields.ftpPassword = Trimmed(PasswordField());
        fields.bootFile = bootPath;
        fields.sync = boot_->GetValue();
        // With nothing selected, `fields.baudrate` keeps its default. Example: an item stored with
        // 57600 gives "57600".
        const int rate = baudRate_->GetSelection();
        if (rate != wxNOT_FOUND) {
            fields.baudrate = wxString::Format(
                "%lu", static_cast<unsigned long>(
                           reinterpret_cast<std::uintptr_t>(baudRate_->GetClientData(rate))));
        }
        fields.driveB = usb_->GetValue();
        fields.driveD = sd_->GetValue();
        fields.driveZ = ftp_->GetValue();
    }

    // Moving the device onto an address that something else holds takes
    // both off the network: ask before anything is written.
    const bool moves = !typed.dhcp && typed.ip != shown.ipAddress;
    // Asked only for a fixed address that differs from the reported one: DHCP or an unchanged
    // address never asks.
    if (moves && !ConfirmAddressFree(typed.ip, serial)) return;

    // The edits go into the file the device holds now, not the one of the
    // last refresh: what was changed on the device since is kept.
    SavePlan plan;
    SavePrepareResult prepared = SavePrepareResult::Ready;
    if (withChipIni) {
        // This dialog exists only while PrepareSave reads the file; it closes at the end of the
        // block.
        wxProgressDialog reading(_("Varimesh"), wxString::Format(_("Reading CHIP.INI\n%s"), name),
                                 kSaveMaximum, this, wxPD_APP_MODAL | wxPD_SMOOTH);
        ProgressDialogSink progress(reading);
        progress.Update(kReadingChipIniStep, wxString::Format(_("Reading CHIP.INI\n%s"), name));
        // The edits are handed in so PrepareSave can apply them to the file read now. Without
        // CHIP.INI it gets null and plans only the network settings.
        prepared = PrepareSave(shown, typed, &fields, &plan);
    } else {
        prepared = PrepareSave(shown, typed, nullptr, &plan);
    }
    switch (prepared) {
    case SavePrepareResult::Ready: break;
    case SavePrepareResult::ConnectionFailed:
        ShowError(this, ChipIniSaveMessage(ChipIniSaveResult::ConnectionFailed), _("Varimesh"));
        return;
    case SavePrepareResult::NotRead:
        ShowError(this,
                  _("CHIP.INI could not be read from the device, so nothing was changed. "
                    "Check the device's drive A, then try again."),
                  _("Varimesh"));
        return;
    case SavePrepareResult::NotEightBit:
        // A file that cannot be held as 8-bit text is reported as not written.
        ShowError(this, ChipIniSaveMessage(ChipIniSaveResult::NotWritten), _("Varimesh"));
        return;
    }
    // Asked only after reading, because the question lists the lines the plan changes.
    if (!ConfirmSave(name, plan)) return;

    // Held by pointer so it can be closed before any message box or the reboot wait opens.
    auto dialog = std::make_unique<wxProgressDialog>(
        _("Varimesh"), wxString::Format(_("Changing configuration of\n%s"), name), kSaveMaximum,
        this, wxPD_APP_MODAL | wxPD_SMOOTH);
    ProgressDialogSink progress(*dialog);
    // Each stage moves the bar to its fixed mark and names the stage and the device.
    const SaveResult saved = CarryOutSave(plan, [&progress, &name](SaveStep step) {
        switch (step) {
        case SaveStep::SavingChipIni:
            progress.Update(kSavingChipIniStep, wxString::Format(_("Saving CHIP.INI\n%s"), name));
            break;
        case SaveStep::SendingNetworkConfig:
            progress.Update(kSendingNetworkStep,
                            wxString::Format(_("Changing configuration of\n%s"), name));
            break;
        case SaveStep::PuttingChipIniBack:
            progress.Update(kPuttingBackStep,
                            wxString::Format(_("Putting CHIP.INI back\n%s"), name));
            break;
        }
    });

    wxString message;
    switch (saved.outcome) {
    // Only Taken goes on to the reboot below.
    case SaveOutcome::Taken: break;
    case SaveOutcome::ChipIniFailed:
        // Neither new network settings nor a reboot: the device keeps running
        // with what it has.
        ShowError(this, ChipIniSaveMessage(saved.chipIni), _("Varimesh"));
        return;
    case SaveOutcome::NetworkFailedChipIniKept:
        // The progress dialog is closed before the user is asked about a reboot.
        dialog.reset();
        OfferRebootAfterKeptChipIni(NetworkConfigMessage(saved.network), shown.sessionFailed);
        return;
    case SaveOutcome::NetworkFailedPutBack:
        message = NetworkConfigMessage(saved.network);
        message += "\n\n";
        message += saved.putBack == ChipIniSaveResult::Saved
                       ? _("CHIP.INI was put back as it was. Nothing was changed on the "
                           "device and it was not rebooted.")
                       : _("The previous CHIP.INI could not be put back: the device may "
                           "take the new settings at its next start. Use \"Restore "
                           "CHIP.INI ...\" before it is switched off.");
        // `message` already holds the network error and the put-back result, so the next branch
        // keeps it.
        [[fallthrough]];
    case SaveOutcome::NetworkFailed:
        if (message.empty()) message = NetworkConfigMessage(saved.network);
        dialog.reset();
        ShowError(this, message, _("Varimesh"));
        // Refreshed so the page shows what the device holds after the failure.
        RefreshDevices();
        return;
    }
    dialog.reset();

    // The device answers at the new address from its reboot on; the reboot
    // command itself must go there too.
    const DeviceInfo& sent = plan.device;
    // The registry record takes the sent address before the reboot, so the reboot command goes to
    // it. A serial that is no longer registered is skipped.
    if (DeviceInfo* record = devices.Find(serial)) record->ipAddress = sent.ipAddress;
    bool refreshed = false;
    // `refreshed` is set only if the wait got as far as the refresh; only then is there a registry
    // worth checking.
    RunRebootAndWait(this, true, kSettingsPauses, [this, &refreshed](wxProgressDialog* wait) {
        RefreshDevices(wait);
        refreshed = true;
    });
    if (refreshed) ReportWhereTheDeviceIs(serial, name, sent.ipAddress, sent.dhcp);
}

// Shown after CHIP.INI was saved but command 5 failed: the other settings wait for the next
// reboot.
void NBpageDeviceOptions::OfferRebootAfterKeptChipIni(const wxString& networkMessage,
                                                      bool sessionFailed) {
    wxString text = networkMessage;
    text += "\n\n";
    text += _("The network settings were not changed. The other settings were saved in "
              "CHIP.INI and take effect at the next reboot of the device.");
    // Without a shell log-in no reboot can be offered, only a refresh.
    if (sessionFailed) {
        // No shell log-in: the program cannot reboot it.
        text += "\n";
        text += _("Switch the device off and on to reboot it.");
        ShowError(this, text, _("Varimesh"));
        RefreshDevices();
        return;
    }
    text += "\n\n";
    text += _("Reboot the device now?");
    // wxNO_DEFAULT: Enter answers No, so the device is not rebooted by accident.
    if (wxMessageBox(text, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) ==
        wxYES) {
        RebootAndWait(false);
    } else {
        RefreshDevices();
    }
}

// True when the address is free or the user accepts the clash.
bool NBpageDeviceOptions::ConfirmAddressFree(const wxString& address, std::int32_t serial) {
    wxString holder;
    wxString question;
    // `holder` is used only for OtherDevice, the case that names the device holding the address.
    switch (CheckAddressFree(address, serial, &holder)) {
    case AddressUse::Free: return true;
    case AddressUse::OtherDevice:
        question = wxString::Format(_("The address %s is already used by the device %s."),
                                    address, holder);
        break;
    case AddressUse::Answers:
        question = wxString::Format(
            _("Something at the address %s answers on the network already."), address);
        break;
    }
    question += "\n";
    // Both clash cases share this warning and the final question.
    question += _("Two devices with one address both drop off the network.");
    question += "\n\n";
    question += _("Use this address anyway?");
    return wxMessageBox(question, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                        this) == wxYES;
}

namespace {

// At most this many lines per list: the box has to fit on the screen.
constexpr std::size_t kMaxListed = 20;

// Lists at most kMaxListed changes. Example: 23 changes give 20 lines and "... and 3 more".
void AppendChanges(wxString& text, const std::vector<ChipIniChange>& changes) {
    for (std::size_t i = 0; i < changes.size() && i < kMaxListed; ++i) {
        const ChipIniChange& change = changes[i];
        text += "\n";
        // A new line has no text before the change and a removed one none after, so a marker is
        // shown in its place.
        text += change.added ? _("(new line)") : change.before;
        text += "  ->  ";
        text += change.removed ? _("(removed)") : change.after;
    }
    if (changes.size() > kMaxListed) {
        text += "\n";
        text += wxString::Format(_("... and %lu more"),
                                 static_cast<unsigned long>(changes.size() - kMaxListed));
    }
}

}  // namespace

bool NBpageDeviceOptions::ConfirmSave(const wxString& name, const SavePlan& plan) {
    wxString question = wxString::Format(_("Save the settings and reboot %s?"), name);
    question += "\n\n";
    // Without a read file only the network settings are sent, and no lines are listed.
    switch (plan.chipIni) {
    case SaveChipIniState::NotLoaded:
        question += _("CHIP.INI was not read: only the network settings are sent.");
        break;
    case SaveChipIniState::EmptyOnDevice:
        question += _("CHIP.INI on the device is empty now: only the network settings are sent.");
        break;
    case SaveChipIniState::Read:
        if (plan.changes.empty()) {
            question += _("No line of CHIP.INI changes.");
        } else {
            question += _("These lines of CHIP.INI change:");
            AppendChanges(question, plan.changes);
        }
        // Lines changed on the device since the fill are listed apart from the user's own edits.
        if (!plan.changedOnDevice.empty()) {
            question += "\n\n";
            question += _("These lines were changed on the device since the page was filled; "
                          "the save keeps them unless you changed the same value:");
            AppendChanges(question, plan.changedOnDevice);
        }
        break;
    }
    // wxNO_DEFAULT: Enter answers No.
    return wxMessageBox(question, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                        this) == wxYES;
}

// Looks the serial up in the registry as the post-reboot refresh left it.
void NBpageDeviceOptions::ReportWhereTheDeviceIs(std::int32_t serial, const wxString& name,
                                                 const wxString& address, bool dhcp) {
    const DeviceInfo* device = devices.Find(serial);
    // A device on DHCP has no known address, so the message says "(DHCP)" in its place.
    if (device == nullptr) {
        ShowError(this,
                  wxString::Format(_("%s was not found after the reboot.\n"
                                     "It does not answer at its new address %s. Check the "
                                     "device's network settings and cabling, then search "
                                     "again with \"Refresh\"."),
                                   name, dhcp ? wxString(_("(DHCP)")) : address),
                  _("Varimesh"));
        return;
    }
    // Under DHCP the new address cannot be known, so no comparison is made.
    if (dhcp || device->ipAddress == address) return;
    ShowError(this,
              wxString::Format(_("%s came back at %s, not at its new address %s.\n"
                                 "The new network settings did not take effect."),
                               name, device->ipAddress, address),
              _("Varimesh"));
}

// Writes a chosen local copy of CHIP.INI back over FTP. The file it replaces is kept as another
// copy, then the user is offered a reboot.
void NBpageDeviceOptions::RestoreChipIni() {
    const DeviceInfo* entry = FindCurrentDevice();
    if (entry == nullptr) return;
    const std::int32_t serial = entry->serial;
    const wxString name = entry->name;
    const wxString host = entry->contactAddress;
    // Refused at once when the last search found FTP unreachable or its login failed.
    if (!entry->ftpReachable || entry->ftpLoginFailed) {
        ShowError(this, _("Error opening FTP-connection!"), _("Varimesh"));
        return;
    }
    const std::vector<ChipIniBackup> backups = ListChipIniBackups(serial);
    if (backups.empty()) {
        ShowError(this,
                  wxString::Format(_("There is no copy of CHIP.INI of %s on this computer.\n"
                                     "A copy is kept before every save."),
                                   name),
                  _("Varimesh"));
        return;
    }
    wxArrayString choices;
    for (const ChipIniBackup& backup : backups) {
        // Shown by time; the index picked is an index into `backups`, in the same order.
        choices.Add(backup.time.Format("%Y-%m-%d %H:%M:%S"));
    }
    wxSingleChoiceDialog choice(
        this, wxString::Format(_("Which copy of CHIP.INI shall be written back to %s?"), name),
        _("Restore CHIP.INI"), choices);
    if (choice.ShowModal() != wxID_OK) return;
    const int picked = choice.GetSelection();
    // A cancelled or out-of-range choice does nothing.
    if (picked < 0 || static_cast<std::size_t>(picked) >= backups.size()) return;

    std::string bytes;
    if (!ReadChipIniBackup(backups[picked].path, &bytes)) {
        ShowError(this,
                  wxString::Format(_("The copy %s could not be read."), backups[picked].path),
                  _("Varimesh"));
        return;
    }
    // Block scope: the busy cursor and dialog end before any message is shown.
    ChipIniSaveResult result;
    {
        wxBusyCursor busy;
        wxProgressDialog dialog(_("Varimesh"),
                                wxString::Format(_("Restoring CHIP.INI\n%s"), name),
                                kSaveMaximum, this, wxPD_APP_MODAL | wxPD_SMOOTH);
        ProgressDialogSink progress(dialog);
        progress.Update(kSavingChipIniStep, wxString::Format(_("Restoring CHIP.INI\n%s"), name));
        // The file it replaces is kept too: a restore can be undone.
        result = ReplaceChipIni(host, bytes, nullptr, [serial](const std::string& current) {
            // Keeps the device's current file as a copy before it is replaced; an empty path from
            // the write makes this return false.
            return !WriteChipIniBackup(serial, current).empty();
        });
    }
    if (result != ChipIniSaveResult::Saved) {
        ShowError(this, ChipIniSaveMessage(result), _("Varimesh"));
        return;
    }
    // The page shows the file the device holds now, and a later save starts
    // from it rather than from the one it replaced.
    if (DeviceInfo* record = devices.Find(serial)) {
        // The registry takes the restored file, so the page and a later save start from it.
        record->chipIniText = ChipIniTextFromFile(bytes);
        record->chipIniLoaded = true;
        ReadChipIniKeys(*record);
    }
    FillDeviceOptions();
    const wxString question = wxString::Format(
        _("CHIP.INI of %s was written back and read back unchanged.\n"
          "Reboot the device now so that it takes these settings?"),
        name);
    if (wxMessageBox(question, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) ==
        wxYES) {
        RebootAndWait(false);
    }
}

// Whichever password field is visible holds the current value.
wxTextCtrl* NBpageDeviceOptions::PasswordField() const {
    return showPassword_->GetValue() ? ftpPasswordShown_ : ftpPassword_;
}

// Copies the value and the enabled state from the field being hidden into the one being shown,
// then swaps which is visible.
void NBpageDeviceOptions::OnShowPassword(wxCommandEvent&) {
    const bool show = showPassword_->GetValue();
    wxTextCtrl* from = show ? ftpPassword_ : ftpPasswordShown_;
    wxTextCtrl* to = show ? ftpPasswordShown_ : ftpPassword_;
    to->ChangeValue(from->GetValue());
    to->Enable(from->IsEnabled());
    from->Hide();
    to->Show();
}

// Any state other than Good or Bad shows the unknown lamp.
const wxBitmap* NBpageDeviceOptions::LampFor(LampState state) const {
    switch (state) {
    case LampState::Good: return lampGood_;
    case LampState::Bad: return lampBad_;
    default: return lampUnknown_;
    }
}

// The background goes first and the lamps go over it. The shown-lamp pointers are cleared on every
// paint, so they stay null when no device is current.
void NBpageDeviceOptions::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(*background_, 0, 0, false);
    statisticsLampShown_ = nullptr;
    ftpLampShown_ = nullptr;
    const DeviceInfo* device = FindCurrentDevice();
    if (device == nullptr) return;
    statisticsLampShown_ = LampFor(StatisticsLamp(*device));
    ftpLampShown_ = LampFor(FtpLamp(*device));
    // The mask is used, so the lamp's transparent pixels let the white square show.
    dc.DrawBitmap(*statisticsLampShown_, kStatisticsLampAt, true);
    dc.DrawBitmap(*ftpLampShown_, kFtpLampAt, true);
}

// Handles only the page's four buttons; other buttons are passed on with Skip.
void NBpageDeviceOptions::OnPageButton(wxCommandEvent& event) {
    wxObject* source = event.GetEventObject();
    if (source != refresh_ && source != save_ && source != reboot_ && source != restore_) {
        event.Skip();
        return;
    }
    // Socket waits run the event loop; a second click must not start a
    // second operation inside the first.
    if (busy_) return;
    // Cleared below after the operation returns; no branch returns in between.
    busy_ = true;
    // Lives until the chosen operation has finished.
    const NetworkOperation operation;  // closing the window waits for it
    if (source == refresh_) {
        RefreshDevices();
    } else if (source == save_) {
        SaveAndReboot();
    } else if (source == restore_) {
        RestoreChipIni();
    } else {
        RebootAndWait(false);
    }
    busy_ = false;
}

// Only the page's device selector is handled; the rate box's events are passed on.
void NBpageDeviceOptions::OnDeviceSelected(wxCommandEvent& event) {
    if (event.GetEventObject() != selector_) {
        event.Skip();
        return;
    }
    // The selection is read into the current device before the fields are filled from it.
    ReadDeviceSelection(selector_);
    FillDeviceOptions();
}
