// The Device Options page.
#include "pages/page_device_options.h"
#include "pages/page_device_options_layout.h"

#include "config/device_options_form.h"
#include "config/device_options_rules.h"
#include "config/settings_save.h"
#include "core/device_info.h"
#include "device/chip_ini_restore_ui.h"
#include "device/device_selector_ui.h"
#include "device/readdress_ui.h"
#include "device/reboot_wait_ui.h"
#include "device/save_reboot_ui.h"
#include "images/page_background.h"
#include "images/status_images.h"
#include "search/device_search.h"
#include "ui/device_options_words.h"
#include "ui/error_box.h"
#include "ui/page_controls.h"
#include "ui/screen_reader.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include <cstdint>

using namespace device_options_layout;

namespace {

// The rates the CNC link offers, fastest first; the fastest is also what a
// device with any other stored rate is shown (and saved) with.
const unsigned long kBaudRates[] = {125000, 115200, 57600, 38400, 19200, 9600};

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
    PageControls place(this, layout_);

    for (const auto& group : kGroups) layout_.Group(group.rect, wxGetTranslation(group.caption));

    wxStaticText* selectorLabel = label(_("Active de&vice"));
    selector_ = CreateDeviceSelector(this, kSelectorRect.GetPosition());
    layout_.PlaceGrowingUp(selector_, kSelectorRect, kSelectorTop, WellKind::Field);
    layout_.LabelLeft(selectorLabel, selector_);
    refresh_ = CreateRefreshButton(this, kRefreshRect.GetPosition(),
                                   _("Reload device-list and directory"));
    layout_.Place(refresh_, kRefreshRect, WellKind::Button);
    save_ = place.Button(kSaveRect, _("Save and reboot"), _("Change the device"));
    reboot_ = place.Button(kRebootRect, _("Reboot"), _("Reboot the device"));
    restore_ = place.Button(kRestoreRect, _("Restore CHIP.INI ..."),
                            _("Write a copy of CHIP.INI kept on this computer back to the device"));

    wxStaticText* versionLabel = label(_("PC serv:"));
    version_ = place.Value(kVersionRect, WellKind::Field);
    layout_.LabelLeft(versionLabel, version_);
    wxStaticText* rtosLabel = label(_("RT OS:"));
    rtos_ = place.Value(kRtosRect, WellKind::Field);
    layout_.LabelLeft(rtosLabel, rtos_);

    const int statisticsLamp = layout_.Paint(kStatisticsLampRect, WellKind::WhiteSquare);
    layout_.LabelLeftOfPainted(label(_("&Status serial communication (Varimesh/CNC)")),
                               statisticsLamp);
    statistics_ = place.Field(kStatisticsRect, wxTE_READONLY);
    layout_.Paint(InfoRightOf(kStatisticsRect, 10), WellKind::InfoSymbol, statistics_);

    usb_ = place.Box(kUsbRect, _("USB (&B:)"),
                     _("Enable the USB-storage (drive B) for use by the controller."));
    sd_ = place.Box(kSdRect, _("SD (&D:)"),
                    _("Enable the SD-card (drive D) for use by the controller."));
    ftp_ = place.Box(kFtpRect, _("FTP (&Z:)"),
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

    boot_ = place.Box(kBootRect, _("&enable"), _("Boot using the given bootfile"));
    wxStaticText* pathLabel = label(_("&Path:"));
    bootPath_ = place.Field(kBootPathRect);
    bootPath_->SetToolTip(
        _("The path to boot from.\nDrive B: is the USB-stick,\ndrive D: the SD-card"));
    layout_.LabelLeft(pathLabel, bootPath_);
    wxStaticText* bootFileLabel = label(_("Boot&file:"));
    bootFile_ = place.Field(kBootFileRect, wxTE_READONLY);
    bootFile_->SetToolTip(_("The file to boot from."));
    layout_.LabelLeft(bootFileLabel, bootFile_);
    layout_.Paint(InfoRightOf(kBootFileRect, 10), WellKind::InfoSymbol, bootFile_);

    wxStaticText* nameLabel = label(_("Device &name:"));
    deviceName_ = place.Field(kDeviceNameRect);
    layout_.LabelLeft(nameLabel, deviceName_);
    moveIntoMyNetwork_ = place.Button(kMoveIntoMyNetworkRect,
                                      _("Give it an address in my network ..."), wxString());
    moveIntoMyNetwork_->Hide();

    wxStaticText* ipLabel = label(_("&IP:"));
    ip_ = place.Field(kIpRect, 0, kLongestAddress);
    layout_.LabelLeft(ipLabel, ip_);
    wxStaticText* netmaskLabel = label(_("Net&mask:"));
    netmask_ = place.Field(kNetmaskRect, 0, kLongestAddress);
    layout_.LabelLeft(netmaskLabel, netmask_);
    wxStaticText* gatewayLabel = label(_("&Gateway:"));
    gateway_ = place.Field(kGatewayRect, 0, kLongestAddress);
    layout_.LabelLeft(gatewayLabel, gateway_);
    wxStaticText* dhcpLabel = label(_("D&HCP:"));
    dhcp_ = place.Box(kDhcpRect, _("enable"), _("DHCP"));
    layout_.LabelLeft(dhcpLabel, dhcp_);
    localAddresses_ = place.Value(kLocalAddressesRect, WellKind::None);
    localAddresses_->SetForegroundColour(*wxWHITE);

    wxStaticText* serverLabel = label(_("&IP:"));
    ftpServer_ = place.Field(kFtpServerRect, 0, kLongestAddress);
    layout_.LabelLeft(serverLabel, ftpServer_);
    wxStaticText* userLabel = label(_("&User:"));
    ftpUser_ = place.Field(kFtpUserRect);
    layout_.LabelLeft(userLabel, ftpUser_);
    // Masked: the page must not show a password to whoever looks at the screen.
    wxStaticText* passwordLabel = label(_("Pass&word:"));
    // The technician has to copy this password to the workstation's FTP
    // server, so it can be shown on request; the plain twin has the same label.
    password_.Create(place, kFtpPasswordRect, kShowPasswordRect, _("Sh&ow"),
                     _("Show the password"));
    layout_.LabelLeft(passwordLabel, password_.Masked());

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

// Each label is created right before the field it names. A combo box would
// otherwise be read as the entry it shows, the two "enable" boxes alike, and
// the FTP server's "IP", "User" and "Password" without saying whose.
void NBpageDeviceOptions::NameFieldsForScreenReaders() {
    for (wxWindow* field : std::initializer_list<wxWindow*>{
             selector_, baudRate_, bootPath_, bootFile_, deviceName_, ip_, netmask_, gateway_}) {
        NameByLabelBefore(field);
    }
    NameByLabelBefore(dhcp_, wxString(), " " + dhcp_->GetLabelText());
    NameForScreenReaders(nullptr, boot_, _("Boot using the given bootfile"), false);
    // Read with the server's name: the label itself says "IP", "User" ...
    NameByLabelBefore(ftpServer_, _("FTP server") + " ", wxString(), true);
    NameByLabelBefore(ftpUser_, _("FTP") + " ", wxString(), true);
    const wxString password =
        NameByLabelBefore(password_.Masked(), _("FTP") + " ", wxString(), true);
    // The plain twin: the label's mnemonic stays with the masked field.
    if (!password.empty()) NameForScreenReaders(nullptr, password_.Plain(), password, false);
}

void NBpageDeviceOptions::EnableChipIniControls(bool enable) {
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             usb_, sd_, ftp_, boot_, bootPath_, bootFile_, deviceName_, ftpServer_, ftpUser_,
             password_.Masked(), password_.Plain(), password_.ShowBox()}) {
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
    password_.ChangeValue(device->iniFtpPassword);

    // The way out for a device this computer cannot reach, or cannot tell
    // from others at its address: says why too.
    const wxString note = NetworkNoteText(*device);
    moveIntoMyNetwork_->Show(!note.empty());
    moveIntoMyNetwork_->SetToolTip(note);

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
    RebootCurrentDevice(this, bench_, waitFirst, kPausesAfterNetworkSettings,
                        [this](wxGenericProgressDialog* dialog) { RefreshDevices(dialog); });
}

void NBpageDeviceOptions::SaveAndReboot() {
    wxBusyCursor busy;
    const DeviceInfo* entry = bench_.CurrentDevice();
    if (entry == nullptr) return;
    // Dialogs and the save let other events run: work on a copy.
    const DeviceInfo shown = *entry;

    const DeviceOptionsForm form = ReadForm();
    const FormCheck check = CheckDeviceOptionsForm(form, shown);
    if (!check.ok()) {
        ShowErrorBox(this, FormCheckMessage(check), _("Varimesh - error"));
        if (wxTextCtrl* field = FieldOf(check.field); field && FormCheckSelectsField(check)) {
            field->SetFocus();
            field->SelectAll();
        }
        return;
    }

    SaveRequest request;
    request.shown = shown;
    request.access = bench_.AccessTo(shown);
    request.typed = TrimmedNetworkAddresses(form.network);
    // Without a loaded CHIP.INI its controls hold nothing of the device's:
    // only the network settings change.
    const ChipIniFields fields = TrimmedChipIniFields(form.chipIni);
    if (!shown.chipIniText.empty()) request.chipIni = &fields;
    request.stayWithDevice = true;

    // Moving the device onto an address that something else holds takes
    // both off the network: ask before anything is written.
    const bool moves = !request.typed.dhcp && request.typed.ip != shown.ipAddress;
    if (moves && !ConfirmAddressFree(this, bench_, request.typed.ip, shown.serial)) return;

    // The edits go into the file the device holds now, not the one of the
    // last refresh: what was changed on the device since is kept. The values
    // to send are known once it is read: ask whether other devices would
    // take them too, right before anything is written.
    request.confirm = [this, &shown](const SavePlan& planned) {
        return AskToSave(this, shown.name, planned) && ConfirmOnlyThisDevice(this, bench_, planned.device);
    };
    ::SaveAndReboot(this, bench_, request, [this](wxGenericProgressDialog* wait) { RefreshDevices(wait); });
}

DeviceOptionsForm NBpageDeviceOptions::ReadForm() const {
    DeviceOptionsForm form;
    ChipIniFields& ini = form.chipIni;
    ini.deviceName = deviceName_->GetValue();
    ini.ftpServerIp = ftpServer_->GetValue();
    ini.ftpUser = ftpUser_->GetValue();
    ini.ftpPassword = password_.Shown()->GetValue();
    ini.bootFile = bootPath_->GetValue();
    ini.sync = boot_->GetValue();
    const int rate = baudRate_->GetSelection();
    if (rate != wxNOT_FOUND) {
        ini.baudrate = wxString::Format(
            "%lu", static_cast<unsigned long>(
                       reinterpret_cast<std::uintptr_t>(baudRate_->GetClientData(rate))));
    }
    ini.driveB = usb_->GetValue();
    ini.driveD = sd_->GetValue();
    ini.driveZ = ftp_->GetValue();
    form.network = NetworkAddresses{ip_->GetValue(), netmask_->GetValue(), gateway_->GetValue(),
                                    dhcp_->GetValue()};
    return form;
}

wxTextCtrl* NBpageDeviceOptions::FieldOf(FormField field) const {
    switch (field) {
    case FormField::None: break;
    case FormField::BootPath: return bootPath_;
    case FormField::DeviceName: return deviceName_;
    case FormField::FtpServer: return ftpServer_;
    case FormField::FtpUser: return ftpUser_;
    case FormField::FtpPassword: return password_.Shown();
    case FormField::IpAddress: return ip_;
    case FormField::Netmask: return netmask_;
    case FormField::Gateway: return gateway_;
    }
    return nullptr;
}

void NBpageDeviceOptions::RestoreChipIni() {
    const DeviceInfo* entry = bench_.CurrentDevice();
    if (entry == nullptr) return;
    // Listings and transfers let other events run: work on a copy.
    const DeviceInfo device = *entry;
    if (RestoreKeptChipIni(this, bench_, device, [this] { FillDeviceOptions(); })) RebootAndWait(false);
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
