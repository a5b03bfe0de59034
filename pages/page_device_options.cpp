// The Device Options page.
#include "pages/page_device_options.h"

#include "config/address_in_use.h"
#include "config/chip_ini_backup.h"
#include "config/chip_ini_restore.h"
#include "config/device_options_rules.h"
#include "config/network_config.h"
#include "config/settings_save.h"
#include "core/device_info.h"
#include "device/device_selector_ui.h"
#include "device/readdress_ui.h"
#include "device/reboot_wait_ui.h"
#include "images/page_background.h"
#include "images/status_images.h"
#include "search/device_search.h"
#include "ui/device_options_words.h"
#include "ui/error_box.h"
#include "ui/gtk_runtime.h"

#include <wx/choicdlg.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstdint>
#include <memory>

namespace {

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
// The height the fields were drawn with, for the symbols beside them.
constexpr int kDrawnFieldHeight = 21;
constexpr int kInfoSize = 18;
// What an address field must show whole.
const char kLongestAddress[] = "255.255.255.255";

// The rates the CNC link offers, fastest first; the fastest is also what a
// device with any other stored rate is shown (and saved) with.
const unsigned long kBaudRates[] = {125000, 115200, 57600, 38400, 19200, 9600};

constexpr int kSaveMaximum = 100;
constexpr int kReadingChipIniStep = 5;
constexpr int kSavingChipIniStep = 10;
constexpr int kSendingNetworkStep = 40;
constexpr int kPuttingBackStep = 70;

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

// A decorative "i" right of what it explains, centred on it.
wxRect InfoRightOf(const wxRect& what, int gap) {
    const int height = what.height > 0 ? what.height : kDrawnFieldHeight;
    return wxRect(what.GetRight() + 1 + gap, what.y + (height - kInfoSize) / 2, kInfoSize,
                  kInfoSize);
}

// The save's and the restore's progress dialog, with the step in words and
// the device's name. The dialog opens at the first step after a Close: the
// reading has one of its own, closed before the user is asked.
class ChipIniProgress : public ProgressSink {
public:
    ChipIniProgress(wxWindow* page, const ProgressObserver& observer, const wxString& name)
        : page_(page), observer_(observer), name_(name) {}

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
            dialog_ = std::make_unique<wxGenericProgressDialog>(
                _("Varimesh"), wxString::Format(opening, name_), kSaveMaximum, page_,
                wxPD_APP_MODAL | wxPD_SMOOTH);
        }
        ProgressDialogSink(*dialog_, observer_).Update(value, wxString::Format(format, name_));
    }

    // These workflows test no connections.
    void DevicesTested(int, unsigned, unsigned) override {}

    void Close() {
        dialog_.reset();
        busy_.reset();
    }

private:
    wxWindow* page_;
    const ProgressObserver& observer_;
    wxString name_;
    std::unique_ptr<wxBusyCursor> busy_;
    std::unique_ptr<wxGenericProgressDialog> dialog_;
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

// A check box with its own text, white on the page's blue.
wxCheckBox* CreateBox(wxWindow* page, const wxRect& where, const wxString& text,
                      const wxString& toolTip) {
    auto* box = new wxCheckBox(page, wxID_ANY, text, where.GetPosition());
    box->SetForegroundColour(*wxWHITE);
    if (!toolTip.empty()) box->SetToolTip(toolTip);
    return box;
}

}  // namespace

wxBEGIN_EVENT_TABLE(NBpageDeviceOptions, ScaledPage)
    EVT_BUTTON(wxID_ANY, NBpageDeviceOptions::OnPageButton)
    EVT_COMBOBOX(wxID_ANY, NBpageDeviceOptions::OnDeviceSelected)
wxEND_EVENT_TABLE()

NBpageDeviceOptions::NBpageDeviceOptions(wxWindow* notebook, Workbench& bench)
    : ScaledPage(notebook, PageBlue()),
      lampGood_(LampGoodBundle()),
      lampBad_(LampBadBundle()),
      lampUnknown_(LampUnknownBundle()),
      bench_(bench) {
    CreateControls();
    NameFieldsForScreenReaders();
    LayOutPage();

    // The frame is still being built: the Local FTP-server page is settled by
    // the first real fill.
    ::FillDeviceSelector(selector_, bench_);
    FillDeviceOptions();
}

NBpageDeviceOptions::~NBpageDeviceOptions() = default;

// Created in tab order, each label right before what it names (a screen
// reader names the field by it, and its mnemonic moves the focus there).
void NBpageDeviceOptions::CreateControls() {
    const auto label = [this](const wxString& text) { return CreatePageLabel(this, text); };
    const auto field = [this](const wxRect& where, long style = 0,
                              const wxString& sample = wxString()) {
        wxTextCtrl* created = CreateField(this, where, style);
        layout_.Place(created, where, WellKind::Field, sample);
        return created;
    };
    const auto button = [this](const wxRect& where, const wxString& text,
                               const wxString& toolTip) {
        wxButton* created = CreateButton(this, where, text);
        created->SetToolTip(toolTip);
        layout_.Place(created, where, WellKind::Button);
        return created;
    };
    const auto box = [this](const wxRect& where, const wxString& text,
                            const wxString& toolTip) {
        wxCheckBox* created = CreateBox(this, where, text, toolTip);
        layout_.Place(created, where);
        return created;
    };
    const auto value = [this](const wxRect& where, WellKind well) {
        wxStaticText* created = CreateText(this, where);
        layout_.Place(created, where, well);
        return created;
    };

    for (const auto& group : kGroups) layout_.Group(group.rect, wxGetTranslation(group.caption));

    wxStaticText* selectorLabel = label(_("Active de&vice"));
    selector_ = CreateDeviceSelector(this, kSelectorRect.GetPosition());
    layout_.PlaceGrowingUp(selector_, kSelectorRect, kSelectorTop, WellKind::Field);
    layout_.LabelLeft(selectorLabel, selector_);
    refresh_ = CreateRefreshButton(this, kRefreshRect.GetPosition(),
                                   _("Reload device-list and directory"));
    layout_.Place(refresh_, kRefreshRect, WellKind::Button);
    save_ = button(kSaveRect, _("Save and reboot"), _("Change the device"));
    reboot_ = button(kRebootRect, _("Reboot"), _("Reboot the device"));
    restore_ = button(kRestoreRect, _("Restore CHIP.INI ..."),
                      _("Write a copy of CHIP.INI kept on this computer back to the device"));

    wxStaticText* versionLabel = label(_("PC serv:"));
    version_ = value(kVersionRect, WellKind::Field);
    layout_.LabelLeft(versionLabel, version_);
    wxStaticText* rtosLabel = label(_("RT OS:"));
    rtos_ = value(kRtosRect, WellKind::Field);
    layout_.LabelLeft(rtosLabel, rtos_);

    const int statisticsLamp = layout_.Paint(kStatisticsLampRect, WellKind::WhiteSquare);
    layout_.LabelLeftOfPainted(label(_("&Status serial communication (Varimesh/CNC)")),
                               statisticsLamp);
    statistics_ = field(kStatisticsRect, wxTE_READONLY);
    layout_.Paint(InfoRightOf(kStatisticsRect, 10), WellKind::InfoSymbol, statistics_);

    usb_ = box(kUsbRect, _("USB (&B:)"),
               _("Enable the USB-storage (drive B) for use by the controller."));
    sd_ = box(kSdRect, _("SD (&D:)"), _("Enable the SD-card (drive D) for use by the controller."));
    ftp_ = box(kFtpRect, _("FTP (&Z:)"),
               _("Enable the FTP-server (drive Z) for use by the controller."));
    layout_.Paint(InfoRightOf(kDrivesGroup, 6), WellKind::InfoSymbol);

    wxStaticText* baudLabel = label(_("Baud&rate:"));
    baudRate_ = new wxComboBox(this, wxID_ANY, wxEmptyString, kBaudRateRect.GetPosition(),
                               kBaudRateRect.GetSize(), 0, nullptr, wxCB_READONLY);
    for (unsigned long rate : kBaudRates) {
        baudRate_->Append(wxString::Format("%lu", rate),
                          reinterpret_cast<void*>(static_cast<std::uintptr_t>(rate)));
    }
    baudRate_->SetValue(wxString::Format("%lu", kBaudRates[0]));
    baudRate_->SetToolTip(_("Baudrate"));
    layout_.Place(baudRate_, kBaudRateRect, WellKind::Field);
    layout_.LabelLeft(baudLabel, baudRate_);
    layout_.Paint(InfoRightOf(kBaudRateRect, 10), WellKind::InfoSymbol, baudRate_);

    boot_ = box(kBootRect, _("&enable"), _("Boot using the given bootfile"));
    wxStaticText* pathLabel = label(_("&Path:"));
    bootPath_ = field(kBootPathRect);
    bootPath_->SetToolTip(
        _("The path to boot from.\nDrive B: is the USB-stick,\ndrive D: the SD-card"));
    layout_.LabelLeft(pathLabel, bootPath_);
    wxStaticText* bootFileLabel = label(_("Boot&file:"));
    bootFile_ = field(kBootFileRect, wxTE_READONLY);
    bootFile_->SetToolTip(_("The file to boot from."));
    layout_.LabelLeft(bootFileLabel, bootFile_);
    layout_.Paint(InfoRightOf(kBootFileRect, 10), WellKind::InfoSymbol, bootFile_);

    wxStaticText* nameLabel = label(_("Device &name:"));
    deviceName_ = field(kDeviceNameRect);
    layout_.LabelLeft(nameLabel, deviceName_);
    moveIntoMyNetwork_ = button(kMoveIntoMyNetworkRect, _("Give it an address in my network ..."),
                                wxString());
    moveIntoMyNetwork_->Hide();

    wxStaticText* ipLabel = label(_("&IP:"));
    ip_ = field(kIpRect, 0, kLongestAddress);
    layout_.LabelLeft(ipLabel, ip_);
    wxStaticText* netmaskLabel = label(_("Net&mask:"));
    netmask_ = field(kNetmaskRect, 0, kLongestAddress);
    layout_.LabelLeft(netmaskLabel, netmask_);
    wxStaticText* gatewayLabel = label(_("&Gateway:"));
    gateway_ = field(kGatewayRect, 0, kLongestAddress);
    layout_.LabelLeft(gatewayLabel, gateway_);
    wxStaticText* dhcpLabel = label(_("D&HCP:"));
    dhcp_ = box(kDhcpRect, _("enable"), _("DHCP"));
    layout_.LabelLeft(dhcpLabel, dhcp_);
    localAddresses_ = value(kLocalAddressesRect, WellKind::None);
    localAddresses_->SetForegroundColour(*wxWHITE);

    wxStaticText* serverLabel = label(_("&IP:"));
    ftpServer_ = field(kFtpServerRect, 0, kLongestAddress);
    layout_.LabelLeft(serverLabel, ftpServer_);
    wxStaticText* userLabel = label(_("&User:"));
    ftpUser_ = field(kFtpUserRect);
    layout_.LabelLeft(userLabel, ftpUser_);
    // Masked: the page must not show a password to whoever looks at the screen.
    wxStaticText* passwordLabel = label(_("Pass&word:"));
    ftpPassword_ = field(kFtpPasswordRect, wxTE_PASSWORD);
    layout_.LabelLeft(passwordLabel, ftpPassword_);
    // The technician has to copy this password to the workstation's FTP
    // server, so it can be shown on request. GTK cannot unmask a field, so a
    // plain twin takes its place while "Show" is set; it has the same label.
    ftpPasswordShown_ = CreateField(this, kFtpPasswordRect);
    layout_.Place(ftpPasswordShown_, kFtpPasswordRect);
    ftpPasswordShown_->Hide();
    showPassword_ = box(kShowPasswordRect, _("Sh&ow"), _("Show the password"));
    showPassword_->Bind(wxEVT_CHECKBOX, &NBpageDeviceOptions::OnShowPassword, this);

    // "Status -" over "FTP:", together centred on the lamp.
    const int ftpLamp = layout_.Paint(kFtpLampRect, WellKind::WhiteSquare);
    wxStaticText* ftpLampLabel =
        CreatePageLabel(this, _("Status -") + "\n" + _("FTP:"), wxALIGN_RIGHT);
    layout_.LabelLeftOfPainted(ftpLampLabel, ftpLamp);
    layout_.Paint(InfoRightOf(kFtpLampRect, 10), WellKind::InfoSymbol);
    statisticsLamp_ = statisticsLamp;
    ftpLamp_ = ftpLamp;

    EnableChipIniControls(false);
    dhcp_->SetValue(false);
}

namespace {

// What a label reads, without its mnemonic and colon.
wxString LabelName(const wxStaticText* label) {
    wxString text = label->GetLabelText();
    text.Trim();
    if (text.EndsWith(":")) text.RemoveLast();
    return text.Trim();
}

// Tells screen readers that `field` is read as `name` and that `label`
// (where there is one) names it; its mnemonic then moves to the field too.
// GTK only: wx names a GTK field neither by the label before it nor by a
// name of its own (and Windows' accessibility layer is not built).
void TellScreenReaders(wxStaticText* label, wxWindow* field, const wxString& name,
                       bool labelReadsName) {
#ifdef __WXGTK__
    using gtk_runtime::Widget;
    static auto setMnemonicWidget =
        gtk_runtime::Find<void (*)(Widget, Widget)>("gtk_label_set_mnemonic_widget");
    static auto accessible = gtk_runtime::Find<void* (*)(Widget)>("gtk_widget_get_accessible");
    static auto setName = gtk_runtime::Find<void (*)(void*, const char*)>("atk_object_set_name");
    if (label != nullptr && setMnemonicWidget != nullptr) {
        setMnemonicWidget(label->GetHandle(), field->GetHandle());
    }
    if (accessible == nullptr || setName == nullptr) return;
    const wxScopedCharBuffer utf8 = name.utf8_str();
    if (void* object = accessible(field->GetHandle())) setName(object, utf8.data());
    if (label != nullptr && labelReadsName) {
        if (void* object = accessible(label->GetHandle())) setName(object, utf8.data());
    }
#else
    wxUnusedVar(label);
    wxUnusedVar(field);
    wxUnusedVar(name);
    wxUnusedVar(labelReadsName);
#endif
}

}  // namespace

// Each label is created right before the field it names. A combo box would
// otherwise be read as the entry it shows, the two "enable" boxes alike, and
// the FTP server's "IP", "User" and "Password" without saying whose.
void NBpageDeviceOptions::NameFieldsForScreenReaders() {
    const auto labelOf = [](wxWindow* field) {
        return wxDynamicCast(field->GetPrevSibling(), wxStaticText);
    };
    for (wxWindow* field : std::initializer_list<wxWindow*>{
             selector_, baudRate_, bootPath_, bootFile_, deviceName_, ip_, netmask_, gateway_}) {
        if (wxStaticText* label = labelOf(field)) {
            TellScreenReaders(label, field, LabelName(label), false);
        }
    }
    if (wxStaticText* label = labelOf(dhcp_)) {
        TellScreenReaders(label, dhcp_, LabelName(label) + " " + dhcp_->GetLabelText(), false);
    }
    TellScreenReaders(nullptr, boot_, _("Boot using the given bootfile"), false);
    // Read with the server's name: the label itself says "IP", "User" ...
    if (wxStaticText* label = labelOf(ftpServer_)) {
        TellScreenReaders(label, ftpServer_, _("FTP server") + " " + LabelName(label),
                          true);
    }
    if (wxStaticText* label = labelOf(ftpUser_)) {
        TellScreenReaders(label, ftpUser_, _("FTP") + " " + LabelName(label), true);
    }
    if (wxStaticText* label = labelOf(ftpPassword_)) {
        const wxString name = _("FTP") + " " + LabelName(label);
        TellScreenReaders(label, ftpPassword_, name, true);
        // The plain twin: the label's mnemonic stays with the masked field.
        TellScreenReaders(nullptr, ftpPasswordShown_, name, false);
    }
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
    ::FillDeviceSelector(selector_, bench_);
    TellDeviceListShown(this);
    // The selector grows to its longest entry.
    LayOutIfOutgrown();
}

void NBpageDeviceOptions::FillDeviceOptions() {
    const DeviceInfo* device = bench_.CurrentDevice();
    if (device == nullptr) return;
    const bool chipIni = device->chipIniLoaded;

    ip_->ChangeValue(device->ipAddress);
    netmask_->ChangeValue(device->netmask);
    gateway_->ChangeValue(device->gateway);
    dhcp_->SetValue(device->dhcp);
    localAddresses_->SetLabelText(FormatLocalAddresses());

    deviceName_->ChangeValue(device->iniDeviceName);
    ftpServer_->ChangeValue(device->iniFtpServerIp);
    ftpUser_->ChangeValue(device->iniFtpUser);
    ftpPassword_->ChangeValue(device->iniFtpPassword);
    ftpPasswordShown_->ChangeValue(device->iniFtpPassword);

    // The way out for a device this computer cannot reach: says why too.
    const wxString outside = OutsideNetworksText(*device);
    moveIntoMyNetwork_->Show(!outside.empty());
    moveIntoMyNetwork_->SetToolTip(outside);

    reboot_->Enable(!device->sessionFailed);
    // Green: the name stored in CHIP.INI only takes effect with a reboot.
    reboot_->SetBackgroundColour(StoredNameDiffers(*device) ? *wxGREEN : *wxWHITE);

    // What the device reports is shown as it is (an "&" is no mnemonic).
    version_->SetLabelText(device->versionText);
    rtos_->SetLabelText(device->rtosVersion);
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
    // A value longer than its place (a device's name in the selector, a boot
    // file with its date) moves what follows it.
    LayOutIfOutgrown();
    Refresh(false);
}

void NBpageDeviceOptions::RefreshDevices(wxGenericProgressDialog* progress) {
    RunRefresh(this, bench_, progress, [this] { FillDeviceSelector(); },
               [this] { FillDeviceOptions(); });
}

void NBpageDeviceOptions::RebootAndWait(bool waitFirst) {
    RunRebootAndWait(this, bench_, waitFirst, kPausesAfterNetworkSettings,
                     [this](wxGenericProgressDialog* dialog) { RefreshDevices(dialog); });
}

void NBpageDeviceOptions::SaveAndReboot() {
    wxBusyCursor busy;
    const DeviceInfo* entry = bench_.CurrentDevice();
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
    if (moves && !ConfirmAddressFree(this, bench_, typed.ip, serial)) return;

    // The edits go into the file the device holds now, not the one of the
    // last refresh: what was changed on the device since is kept.
    ChipIniProgress progress(this, bench_.progressObserver, name);
    SavePlan plan;
    const SaveResult saved = SaveSettings(
        shown, bench_.AccessTo(shown), typed, withChipIni ? &fields : nullptr,
        [this, &progress, &name](const SavePlan& planned) {
            progress.Close();
            // The values to send are known now: ask whether other devices
            // would take them too, right before anything is written.
            return ConfirmSave(name, planned) && ConfirmOnlyThisDevice(this, bench_, planned.device);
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
    case SaveOutcome::SharedWithOtherDevices:
        // No reboot: it would bring two devices up on one address.
        progress.Close();
        TellSharedSettings(this, bench_, saved, plan.device);
        return;
    }
    progress.Close();

    // A device with a static address answers at the new one from now on; the
    // reboot command itself must go there too. With DHCP it keeps the address
    // it has until its reboot: the reboot goes there.
    const DeviceInfo& sent = plan.device;
    DeviceInfo* record = bench_.devices.Find(serial);
    if (record != nullptr && !sent.dhcp) record->ipAddress = sent.ipAddress;
    bool refreshed = false;
    RunRebootAndWait(this, bench_, true, kPausesAfterNetworkSettings,
                     [this, &refreshed](wxGenericProgressDialog* wait) {
                         RefreshDevices(wait);
                         refreshed = true;
                     });
    if (refreshed) ReportWhereTheDeviceIs(this, bench_, serial, name, sent.ipAddress, sent.dhcp);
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

void NBpageDeviceOptions::RestoreChipIni() {
    const DeviceInfo* entry = bench_.CurrentDevice();
    if (entry == nullptr) return;
    // Listings and transfers let other events run: work on a copy.
    const DeviceInfo device = *entry;
    const wxString& name = device.name;
    ChipIniProgress progress(this, bench_.progressObserver, name);
    const RestoreResult restored = RestoreChipIniCopy(
        device, bench_.AccessTo(device),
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
    if (DeviceInfo* record = bench_.devices.Find(device.serial)) {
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

const wxBitmapBundle* NBpageDeviceOptions::LampFor(LampState state) const {
    switch (state) {
    case LampState::Good: return &lampGood_;
    case LampState::Bad: return &lampBad_;
    default: return &lampUnknown_;
    }
}

void NBpageDeviceOptions::PaintOver(wxGraphicsContext& gc) {
    statisticsLampShown_ = nullptr;
    ftpLampShown_ = nullptr;
    const DeviceInfo* device = bench_.CurrentDevice();
    if (device == nullptr) return;
    statisticsLampShown_ = LampFor(StatisticsLamp(*device));
    ftpLampShown_ = LampFor(FtpLamp(*device));
    // The lamp for this screen's scale, drawn over the square laid out for it.
    const auto draw = [this, &gc](const wxBitmapBundle* lamp, int painted) {
        const wxRect at = layout_.PaintedRect(painted);
        gc.DrawBitmap(lamp->GetBitmapFor(this), at.x, at.y, at.width, at.height);
    };
    draw(statisticsLampShown_, statisticsLamp_);
    draw(ftpLampShown_, ftpLamp_);
}

void NBpageDeviceOptions::OnPageButton(wxCommandEvent& event) {
    wxObject* source = event.GetEventObject();
    if (source != refresh_ && source != save_ && source != reboot_ && source != restore_ &&
        source != moveIntoMyNetwork_) {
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
    } else if (source == moveIntoMyNetwork_) {
        if (const DeviceInfo* device = bench_.CurrentDevice())
            GiveAddressInMyNetwork(this, bench_, device->serial,
                                   [this](wxGenericProgressDialog* wait) { RefreshDevices(wait); });
    } else {
        RebootAndWait(false);
    }
}

void NBpageDeviceOptions::OnDeviceSelected(wxCommandEvent& event) {
    if (event.GetEventObject() != selector_) {
        event.Skip();
        return;
    }
    ReadDeviceSelection(selector_, bench_);
    FillDeviceOptions();
}
