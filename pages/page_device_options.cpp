// The Device Options page.
#include "pages/page_device_options.h"

#include "config/address_in_use.h"
#include "config/chip_ini.h"
#include "config/chip_ini_backup.h"
#include "config/chip_ini_restore.h"
#include "config/device_options_rules.h"
#include "config/device_options_words.h"
#include "config/network_config.h"
#include "config/settings_save.h"
#include "core/device_info.h"
#include "device/device_search.h"
#include "device/device_selector_ui.h"
#include "device/reboot_wait_ui.h"
#include "images/page_background.h"
#include "images/status_images.h"
#include "ui/error_box.h"

#include <wx/choicdlg.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstdint>
#include <memory>

namespace {

// Where the controls sit (a width or height of -1 takes the control's own);
// the painted background is drawn around them.
const wxRect kSelectorRect(166, 31, -1, -1);
const wxRect kRefreshRect(166, 66, -1, -1);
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
const wxRect kIpRect(189, 430, 123, -1);
const wxRect kNetmaskRect(189, 465, 123, -1);
const wxRect kGatewayRect(189, 500, 123, -1);
const wxRect kDhcpRect(189, 535, -1, -1);
const wxRect kLocalAddressesRect(135, 566, 175, -1);
const wxRect kFtpServerRect(415, 430, 123, -1);
const wxRect kFtpUserRect(415, 465, 123, -1);
const wxRect kFtpPasswordRect(415, 500, 123, -1);
const wxRect kShowPasswordRect(545, 503, -1, -1);
const wxPoint kStatisticsLampAt(303, 179);
const wxPoint kFtpLampAt(415, 536);

// The rates the CNC link offers, fastest first; the fastest is also what a
// device with any other stored rate is shown (and saved) with.
const unsigned long kBaudRates[] = {125000, 115200, 57600, 38400, 19200, 9600};

// Pause before the reboot after new settings were sent: a device on DHCP
// needs longer to take them.
const RebootPauses kSettingsPauses{6000, 3000};

constexpr int kSaveMaximum = 100;
constexpr int kReadingChipIniStep = 5;
constexpr int kSavingChipIniStep = 10;
constexpr int kSendingNetworkStep = 40;
constexpr int kPuttingBackStep = 70;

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

// The save's and the restore's progress dialog, with the step in words and
// the device's name. The dialog opens at the first step after a Close: the
// reading has one of its own, closed before the user is asked.
class ChipIniProgress : public ProgressSink {
public:
    ChipIniProgress(wxWindow* page, const wxString& name) : page_(page), name_(name) {}

    void ChipIniStepStarted(ChipIniStep step) override {
        int value = kSavingChipIniStep;
        wxString format;
        switch (step) {
        case ChipIniStep::Reading:
            value = kReadingChipIniStep;
            format = _("Reading CHIP.INI\n%s");
            break;
        case ChipIniStep::Saving: format = _("Saving CHIP.INI\n%s"); break;
        case ChipIniStep::SendingNetworkConfig:
            value = kSendingNetworkStep;
            format = _("Changing configuration of\n%s");
            break;
        case ChipIniStep::PuttingBack:
            value = kPuttingBackStep;
            format = _("Putting CHIP.INI back\n%s");
            break;
        case ChipIniStep::Restoring: format = _("Restoring CHIP.INI\n%s"); break;
        }
        if (!dialog_) {
            const wxString opening =
                step == ChipIniStep::Reading || step == ChipIniStep::Restoring
                    ? format
                    : wxString(_("Changing configuration of\n%s"));
            busy_ = std::make_unique<wxBusyCursor>();
            dialog_ = std::make_unique<wxProgressDialog>(
                _("Varimesh"), wxString::Format(opening, name_), kSaveMaximum, page_,
                wxPD_APP_MODAL | wxPD_SMOOTH);
        }
        ProgressDialogSink(*dialog_).Update(value, wxString::Format(format, name_));
    }

    // These workflows test no connections.
    void DevicesTested(int, unsigned, unsigned) override {}

    void Close() {
        dialog_.reset();
        busy_.reset();
    }

private:
    wxWindow* page_;
    wxString name_;
    std::unique_ptr<wxBusyCursor> busy_;
    std::unique_ptr<wxProgressDialog> dialog_;
};

wxString Trimmed(const wxTextCtrl* field) {
    wxString text = field->GetValue();
    text.Trim(true).Trim(false);
    return text;
}

wxTextCtrl* CreateField(wxWindow* page, const wxRect& where, long style = 0) {
    return new wxTextCtrl(page, wxID_ANY, wxEmptyString, where.GetPosition(), where.GetSize(),
                          wxTE_PROCESS_ENTER | wxBORDER_SUNKEN | style);
}

wxButton* CreateButton(wxWindow* page, const wxRect& where, const wxString& label) {
    return new wxButton(page, wxID_ANY, label, where.GetPosition(), where.GetSize());
}

// Filled by the page, so it keeps the size it was given.
wxStaticText* CreateText(wxWindow* page, const wxRect& where) {
    return new wxStaticText(page, wxID_ANY, wxEmptyString, where.GetPosition(), where.GetSize(),
                            wxST_NO_AUTORESIZE);
}

wxCheckBox* CreateBox(wxWindow* page, const wxRect& where, const wxString& toolTip) {
    auto* box = new wxCheckBox(page, wxID_ANY, wxEmptyString, where.GetPosition());
    if (!toolTip.empty()) box->SetToolTip(toolTip);
    return box;
}

}  // namespace

wxBEGIN_EVENT_TABLE(NBpageDeviceOptions, wxPanel)
    EVT_PAINT(NBpageDeviceOptions::OnPaint)
    EVT_BUTTON(wxID_ANY, NBpageDeviceOptions::OnPageButton)
    EVT_COMBOBOX(wxID_ANY, NBpageDeviceOptions::OnDeviceSelected)
wxEND_EVENT_TABLE()

NBpageDeviceOptions::NBpageDeviceOptions(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    ApplyPageLook(this, PageBlue());
    CreateControls();
    CreateBackground();
    lampGood_ = new wxBitmap(LampGoodBitmap());
    lampBad_ = new wxBitmap(LampBadBitmap());
    lampUnknown_ = new wxBitmap(LampUnknownBitmap());

    // The frame is still being built: the Local FTP-server page is settled by
    // the first real fill.
    ::FillDeviceSelector(selector_);
    FillDeviceOptions();
}

NBpageDeviceOptions::~NBpageDeviceOptions() {
    delete background_;
    delete lampGood_;
    delete lampBad_;
    delete lampUnknown_;
}

// Created in tab order.
void NBpageDeviceOptions::CreateControls() {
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
    for (unsigned long rate : kBaudRates) {
        baudRate_->Append(wxString::Format("%lu", rate),
                          reinterpret_cast<void*>(static_cast<std::uintptr_t>(rate)));
    }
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
    ftpPasswordShown_->Hide();
    showPassword_ = CreateBox(this, kShowPasswordRect, _("Show the password"));
    showPassword_->Bind(wxEVT_CHECKBOX, &NBpageDeviceOptions::OnShowPassword, this);

    EnableChipIniControls(false);
    dhcp_->SetValue(false);
}

void NBpageDeviceOptions::CreateBackground() {
    BackgroundLayout layout;
    layout.groups.assign(std::begin(kGroups), std::end(kGroups));

    const wxRect statisticsLamp(kStatisticsLampAt, wxSize(kLampWidth, kLampHeight));
    const wxRect ftpLamp(kFtpLampAt, wxSize(kLampWidth, kLampHeight));
    // Labels sit left of what they name; right of a check box.
    enum class Side { Left, Right };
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
    for (const auto& label : labels) {
        layout.labels.push_back(label.side == Side::Left ? LabelLeftOf(label.anchor, label.text)
                                                         : LabelRightOf(label.anchor, label.text));
    }

    // Wells repeat the look of the controls so the page reads well even
    // before the controls are drawn over them.
    for (wxWindow* field : std::initializer_list<wxWindow*>{
             selector_, statistics_, baudRate_, bootPath_, bootFile_, deviceName_, ip_,
             netmask_, gateway_, ftpServer_, ftpUser_, ftpPassword_, version_, rtos_}) {
        layout.wells.push_back({WellKind::Field, field->GetRect()});
    }
    for (wxWindow* button : std::initializer_list<wxWindow*>{refresh_, save_, reboot_, restore_}) {
        layout.wells.push_back({WellKind::Button, button->GetRect()});
    }
    layout.wells.push_back({WellKind::WhiteSquare, statisticsLamp});
    layout.wells.push_back({WellKind::WhiteSquare, ftpLamp});

    // The decorative "i" symbols right of what they explain.
    constexpr int kInfoSize = 18;
    const auto infoRightOf = [](const wxRect& r, int gap) {
        return wxRect(r.GetRight() + gap, r.y + (r.height - kInfoSize) / 2, kInfoSize,
                      kInfoSize);
    };
    layout.wells.push_back({WellKind::InfoSymbol, infoRightOf(statistics_->GetRect(), 10)});
    layout.wells.push_back({WellKind::InfoSymbol, infoRightOf(kDrivesGroup, 6)});
    layout.wells.push_back({WellKind::InfoSymbol, infoRightOf(baudRate_->GetRect(), 10)});
    layout.wells.push_back({WellKind::InfoSymbol, infoRightOf(bootFile_->GetRect(), 10)});
    layout.wells.push_back({WellKind::InfoSymbol, infoRightOf(ftpLamp, 10)});

    background_ = new wxBitmap(DrawPageBackground(layout));
}

void NBpageDeviceOptions::EnableChipIniControls(bool enable) {
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             usb_, sd_, ftp_, boot_, bootPath_, bootFile_, deviceName_, ftpServer_, ftpUser_,
             ftpPassword_, ftpPasswordShown_, showPassword_}) {
        control->Enable(enable);
    }
}

void NBpageDeviceOptions::UpdateView() {
    FillDeviceSelector();
    FillDeviceOptions();
}

void NBpageDeviceOptions::FillDeviceSelector() {
    ::FillDeviceSelector(selector_);
    TellDeviceListShown(this);
}

void NBpageDeviceOptions::FillDeviceOptions() {
    const DeviceInfo* device = FindCurrentDevice();
    if (device == nullptr) return;
    const bool chipIni = device->chipIniLoaded;

    ip_->ChangeValue(device->ipAddress);
    netmask_->ChangeValue(device->netmask);
    gateway_->ChangeValue(device->gateway);
    dhcp_->SetValue(device->dhcp);
    localAddresses_->SetLabel(FormatLocalAddresses());

    deviceName_->ChangeValue(device->iniDeviceName);
    ftpServer_->ChangeValue(device->iniFtpServerIp);
    ftpUser_->ChangeValue(device->iniFtpUser);
    ftpPassword_->ChangeValue(device->iniFtpPassword);
    ftpPasswordShown_->ChangeValue(device->iniFtpPassword);

    reboot_->Enable(!device->sessionFailed);
    // Green: the name stored in CHIP.INI only takes effect with a reboot.
    reboot_->SetBackgroundColour(StoredNameDiffers(*device) ? *wxGREEN : *wxWHITE);

    version_->SetLabel(device->versionText);
    rtos_->SetLabel(device->rtosVersion);
    statistics_->ChangeValue(StatisticsText(ShownStatistics(*device)));

    bootPath_->ChangeValue(device->iniBootFile);
    const BootFileView bootFile = ShownBootFile(*device);
    bootFile_->SetForegroundColour(bootFile.warn ? *wxRED : *wxBLACK);
    bootFile_->ChangeValue(BootFileText(bootFile));
    boot_->SetValue(device->iniSync);
    baudRate_->SetValue(ShownBaudRate(device->iniBaudrate));
    usb_->SetValue(device->driveBEnabled);
    sd_->SetValue(device->driveDEnabled);
    ftp_->SetValue(device->driveZEnabled);

    EnableChipIniControls(chipIni);
    baudRate_->Enable(chipIni);
    Refresh(false);
}

void NBpageDeviceOptions::RefreshDevices(wxProgressDialog* progress) {
    RunRefresh(this, progress, [this] { FillDeviceSelector(); },
               [this] { FillDeviceOptions(); });
}

void NBpageDeviceOptions::RebootAndWait(bool waitFirst) {
    RunRebootAndWait(this, waitFirst, kSettingsPauses,
                     [this](wxProgressDialog* dialog) { RefreshDevices(dialog); });
}

void NBpageDeviceOptions::SaveAndReboot() {
    wxBusyCursor busy;
    const DeviceInfo* entry = FindCurrentDevice();
    if (entry == nullptr) return;

    const wxString bootPath = Trimmed(bootPath_);
    switch (CheckBootPath(bootPath)) {
    case BootPathCheck::BadCharacters:
        ShowErrorBox(this,
                     "Invalid characters in CNC boot option Path!\n"
                     "Allowed characters are A-Z, 0-9 and _-~:*\\.",
                     _("Varimesh - error"));
        return;
    case BootPathCheck::TooLong:
        ShowErrorBox(this,
                     "CNC boot option Path is too long!\nMax. 31 characters are allowed.",
                     _("Varimesh - error"));
        return;
    case BootPathCheck::Ok: break;
    }

    // A value the INI library would quote or escape, or that has no byte in
    // the 8-bit file, would reach the device changed: refuse it, naming the
    // field, before anything is written.
    if (!entry->chipIniText.empty()) {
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
            const ChipIniValueProblem problem = CheckChipIniValue(Trimmed(value.field));
            if (problem == ChipIniValueProblem::None) continue;
            ShowErrorBox(this, ChipIniValueMessage(problem, wxGetTranslation(value.name)),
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
        if (!IsNetworkConfigWord(field->GetValue())) {
            ShowErrorBox(this,
                         _("Invalid IP, Netmask or Gateway!\n"
                           "Blanks are not allowed inside a value."),
                         _("Varimesh - error"));
            return;
        }
    }

    // Only what the user changed is judged: the device works with what it
    // reported (an isolated network's 0.0.0.0 gateway, say).
    const DeviceInfo shown = *entry;
    const NetworkAddresses typed{Trimmed(ip_), Trimmed(netmask_), Trimmed(gateway_),
                                 dhcp_->GetValue()};
    const AddressCheck addresses = CheckNetworkAddresses(typed, ReportedNetworkAddresses(shown));
    if (!addresses.ok()) {
        ShowErrorBox(this, AddressCheckMessage(addresses), _("Varimesh - error"));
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
    if (moves && !ConfirmAddressFree(typed.ip, serial)) return;

    // The edits go into the file the device holds now, not the one of the
    // last refresh: what was changed on the device since is kept.
    ChipIniProgress progress(this, name);
    SavePlan plan;
    const SaveResult saved = SaveSettings(
        shown, typed, withChipIni ? &fields : nullptr,
        [this, &progress, &name](const SavePlan& planned) {
            progress.Close();
            return ConfirmSave(name, planned);
        },
        &progress, &plan);

    switch (saved.outcome) {
    case SaveOutcome::Taken: break;
    case SaveOutcome::NotConfirmed: return;
    case SaveOutcome::ChipIniFailed:
        // Told while the dialog is still up. Neither new network settings nor
        // a reboot: the device keeps running with what it has.
        ShowErrorBox(this, SaveFailureMessage(saved), _("Varimesh"));
        return;
    case SaveOutcome::NotPrepared:
        progress.Close();
        ShowErrorBox(this, SaveFailureMessage(saved), _("Varimesh"));
        return;
    case SaveOutcome::NetworkFailedChipIniKept:
        progress.Close();
        OfferRebootAfterKeptChipIni(saved, shown.sessionFailed);
        return;
    case SaveOutcome::NetworkFailedPutBack:
    case SaveOutcome::NetworkFailed:
        progress.Close();
        ShowErrorBox(this, SaveFailureMessage(saved), _("Varimesh"));
        RefreshDevices();
        return;
    }
    progress.Close();

    // The device answers at the new address from its reboot on; the reboot
    // command itself must go there too.
    const DeviceInfo& sent = plan.device;
    if (DeviceInfo* record = devices.Find(serial)) record->ipAddress = sent.ipAddress;
    bool refreshed = false;
    RunRebootAndWait(this, true, kSettingsPauses, [this, &refreshed](wxProgressDialog* wait) {
        RefreshDevices(wait);
        refreshed = true;
    });
    if (refreshed) ReportWhereTheDeviceIs(serial, name, sent.ipAddress, sent.dhcp);
}

void NBpageDeviceOptions::OfferRebootAfterKeptChipIni(const SaveResult& saved,
                                                      bool sessionFailed) {
    const wxString text = KeptChipIniMessage(saved, !sessionFailed);
    if (sessionFailed) {
        ShowErrorBox(this, text, _("Varimesh"));
        RefreshDevices();
        return;
    }
    if (wxMessageBox(text, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) ==
        wxYES) {
        RebootAndWait(false);
    } else {
        RefreshDevices();
    }
}

bool NBpageDeviceOptions::ConfirmAddressFree(const wxString& address, std::int32_t serial) {
    wxString holder;
    wxString question;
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
    question += _("Two devices with one address both drop off the network.");
    question += "\n\n";
    question += _("Use this address anyway?");
    return wxMessageBox(question, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                        this) == wxYES;
}

namespace {

// At most this many lines per list: the box has to fit on the screen.
constexpr std::size_t kMaxListed = 20;

void AppendChanges(wxString& text, const std::vector<ChipIniChange>& changes) {
    for (std::size_t i = 0; i < changes.size() && i < kMaxListed; ++i) {
        const ChipIniChange& change = changes[i];
        text += "\n";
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
        if (!plan.changedOnDevice.empty()) {
            question += "\n\n";
            question += _("These lines were changed on the device since the page was filled; "
                          "the save keeps them unless you changed the same value:");
            AppendChanges(question, plan.changedOnDevice);
        }
        break;
    }
    return wxMessageBox(question, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                        this) == wxYES;
}

void NBpageDeviceOptions::ReportWhereTheDeviceIs(std::int32_t serial, const wxString& name,
                                                 const wxString& address, bool dhcp) {
    const DeviceInfo* device = devices.Find(serial);
    if (device == nullptr) {
        ShowErrorBox(this,
                     wxString::Format(_("%s was not found after the reboot.\n"
                                        "It does not answer at its new address %s. Check the "
                                        "device's network settings and cabling, then search "
                                        "again with \"Refresh\"."),
                                      name, dhcp ? wxString(_("(DHCP)")) : address),
                     _("Varimesh"));
        return;
    }
    if (dhcp || device->ipAddress == address) return;
    ShowErrorBox(this,
                 wxString::Format(_("%s came back at %s, not at its new address %s.\n"
                                    "The new network settings did not take effect."),
                                  name, device->ipAddress, address),
                 _("Varimesh"));
}

void NBpageDeviceOptions::RestoreChipIni() {
    const DeviceInfo* entry = FindCurrentDevice();
    if (entry == nullptr) return;
    // Listings and transfers let other events run: work on a copy.
    const DeviceInfo device = *entry;
    const wxString& name = device.name;
    ChipIniProgress progress(this, name);
    const RestoreResult restored = RestoreChipIniCopy(
        device,
        [this, &name](const std::vector<ChipIniBackup>& copies) {
            wxArrayString choices;
            for (const ChipIniBackup& copy : copies) {
                choices.Add(copy.time.Format("%Y-%m-%d %H:%M:%S"));
            }
            wxSingleChoiceDialog choice(
                this,
                wxString::Format(_("Which copy of CHIP.INI shall be written back to %s?"), name),
                _("Restore CHIP.INI"), choices);
            return choice.ShowModal() == wxID_OK ? choice.GetSelection() : -1;
        },
        &progress);
    progress.Close();
    const wxString message = RestoreMessage(restored, name);
    if (restored.outcome != RestoreOutcome::Restored) {
        if (!message.empty()) ShowErrorBox(this, message, _("Varimesh"));
        return;
    }
    if (DeviceInfo* record = devices.Find(device.serial)) {
        TakeRestoredChipIni(*record, restored.bytes);
    }
    FillDeviceOptions();
    if (wxMessageBox(message, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) ==
        wxYES) {
        RebootAndWait(false);
    }
}

wxTextCtrl* NBpageDeviceOptions::PasswordField() const {
    return showPassword_->GetValue() ? ftpPasswordShown_ : ftpPassword_;
}

void NBpageDeviceOptions::OnShowPassword(wxCommandEvent&) {
    const bool show = showPassword_->GetValue();
    wxTextCtrl* from = show ? ftpPassword_ : ftpPasswordShown_;
    wxTextCtrl* to = show ? ftpPasswordShown_ : ftpPassword_;
    to->ChangeValue(from->GetValue());
    to->Enable(from->IsEnabled());
    from->Hide();
    to->Show();
}

const wxBitmap* NBpageDeviceOptions::LampFor(LampState state) const {
    switch (state) {
    case LampState::Good: return lampGood_;
    case LampState::Bad: return lampBad_;
    default: return lampUnknown_;
    }
}

void NBpageDeviceOptions::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(*background_, 0, 0, false);
    statisticsLampShown_ = nullptr;
    ftpLampShown_ = nullptr;
    const DeviceInfo* device = FindCurrentDevice();
    if (device == nullptr) return;
    statisticsLampShown_ = LampFor(StatisticsLamp(*device));
    ftpLampShown_ = LampFor(FtpLamp(*device));
    dc.DrawBitmap(*statisticsLampShown_, kStatisticsLampAt, true);
    dc.DrawBitmap(*ftpLampShown_, kFtpLampAt, true);
}

void NBpageDeviceOptions::OnPageButton(wxCommandEvent& event) {
    wxObject* source = event.GetEventObject();
    if (source != refresh_ && source != save_ && source != reboot_ && source != restore_) {
        event.Skip();
        return;
    }
    // A second click must not start a second operation inside the first.
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return;
    if (source == refresh_) {
        RefreshDevices();
    } else if (source == save_) {
        SaveAndReboot();
    } else if (source == restore_) {
        RestoreChipIni();
    } else {
        RebootAndWait(false);
    }
}

void NBpageDeviceOptions::OnDeviceSelected(wxCommandEvent& event) {
    if (event.GetEventObject() != selector_) {
        event.Skip();
        return;
    }
    ReadDeviceSelection(selector_);
    FillDeviceOptions();
}
