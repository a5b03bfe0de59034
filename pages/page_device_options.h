// The "Device Options" page: versions, serial-link statistics, CNC drives,
// baud rate, boot option, name, network and FTP-client settings of the
// current device, saved with "Save and reboot".
#pragma once

#include "config/device_options_form.h"
#include "config/device_options_rules.h"
#include "ui/operation_gate.h"
#include "ui/password_twin.h"
#include "ui/scaled_page.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class NBpageDeviceOptions : public ScaledPage {
public:
    explicit NBpageDeviceOptions(wxWindow* notebook);
    ~NBpageDeviceOptions() override;

    // Called when the page becomes the selected page: no network traffic.
    void UpdateView();
    void FillDeviceSelector();
    // Puts the current device's values into the controls; without a current
    // device the controls keep what they show.
    void FillDeviceOptions();
    // Search and test; a dialog handed in (the reboot's) is used and left open.
    void RefreshDevices(wxGenericProgressDialog* progress = nullptr);
    // Checks the boot path and the addresses the user changed, asks about an
    // address in use, reads the device's CHIP.INI and shows the lines that
    // change (and those changed on the device since the page was filled);
    // then writes CHIP.INI (kept on this computer first, read back after),
    // sends the network settings and reboots the device at its new address.
    // When the device does not take changed network settings, CHIP.INI goes
    // back as it was; when none had changed, it stays and the reboot is
    // offered.
    void SaveAndReboot();
    // Writes a kept copy of CHIP.INI back to the device (read back), then
    // offers the reboot that makes the device take it.
    void RestoreChipIni();
    // Reboots the current device, waits for it and refreshes; with waitFirst
    // it first gives the device time to take settings it was just sent.
    void RebootAndWait(bool waitFirst);

    // The controls, for the tests and the tab order.
    wxComboBox* GetDeviceSelector() const { return selector_; }
    wxButton* GetRefreshButton() const { return refresh_; }
    wxButton* GetSaveButton() const { return save_; }
    wxButton* GetRebootButton() const { return reboot_; }
    wxButton* GetRestoreButton() const { return restore_; }
    // "Give it an address in my network ...", shown for a device outside
    // this computer's networks.
    wxButton* GetMoveIntoMyNetworkButton() const { return moveIntoMyNetwork_; }
    wxStaticText* GetVersionLabel() const { return version_; }
    wxStaticText* GetRtosLabel() const { return rtos_; }
    wxTextCtrl* GetStatisticsText() const { return statistics_; }
    wxCheckBox* GetUsbBox() const { return usb_; }
    wxCheckBox* GetSdBox() const { return sd_; }
    wxCheckBox* GetFtpBox() const { return ftp_; }
    wxComboBox* GetBaudRateChoice() const { return baudRate_; }
    wxCheckBox* GetBootBox() const { return boot_; }
    wxTextCtrl* GetBootPathField() const { return bootPath_; }
    wxTextCtrl* GetBootFileField() const { return bootFile_; }
    wxTextCtrl* GetDeviceNameField() const { return deviceName_; }
    wxTextCtrl* GetIpField() const { return ip_; }
    wxTextCtrl* GetNetmaskField() const { return netmask_; }
    wxTextCtrl* GetGatewayField() const { return gateway_; }
    wxCheckBox* GetDhcpBox() const { return dhcp_; }
    wxStaticText* GetLocalAddressesLabel() const { return localAddresses_; }
    wxTextCtrl* GetFtpServerField() const { return ftpServer_; }
    wxTextCtrl* GetFtpUserField() const { return ftpUser_; }
    wxTextCtrl* GetFtpPasswordField() const { return password_.Masked(); }
    // The unmasked twin shown instead while "Show" is set.
    wxTextCtrl* GetFtpPasswordShownField() const { return password_.Plain(); }
    wxCheckBox* GetShowPasswordBox() const { return password_.ShowBox(); }
    // The lamps as last painted (for the tests): what OnPaint chose.
    const wxBitmapBundle* GetStatisticsLampShown() const { return statisticsLampShown_; }
    const wxBitmapBundle* GetFtpLampShown() const { return ftpLampShown_; }
    const wxBitmapBundle& GetLampGood() const { return lampGood_; }
    const wxBitmapBundle& GetLampBad() const { return lampBad_; }
    const wxBitmapBundle& GetLampUnknown() const { return lampUnknown_; }
    // Where the lamps are drawn now (page coordinates).
    wxRect GetStatisticsLampRect() const { return layout_.PaintedRect(statisticsLamp_); }
    wxRect GetFtpLampRect() const { return layout_.PaintedRect(ftpLamp_); }

private:
    void PaintOver(wxGraphicsContext& gc) override;
    void OnPageButton(wxCommandEvent& event);
    void OnDeviceSelected(wxCommandEvent& event);

    void CreateControls();
    void NameFieldsForScreenReaders();
    void EnableChipIniControls(bool enable);
    const wxBitmapBundle* LampFor(LampState state) const;
    // What the form holds now, as typed.
    DeviceOptionsForm ReadForm() const;
    // The control a problem of the form was found in; null for none.
    wxTextCtrl* FieldOf(FormField field) const;

    wxComboBox* selector_ = nullptr;
    wxButton* refresh_ = nullptr;
    wxButton* save_ = nullptr;
    wxButton* reboot_ = nullptr;
    wxButton* restore_ = nullptr;
    wxButton* moveIntoMyNetwork_ = nullptr;
    wxStaticText* version_ = nullptr;
    wxStaticText* rtos_ = nullptr;
    wxTextCtrl* statistics_ = nullptr;
    wxCheckBox* usb_ = nullptr;
    wxCheckBox* sd_ = nullptr;
    wxCheckBox* ftp_ = nullptr;
    wxComboBox* baudRate_ = nullptr;
    wxCheckBox* boot_ = nullptr;
    wxTextCtrl* bootPath_ = nullptr;
    wxTextCtrl* bootFile_ = nullptr;
    wxTextCtrl* deviceName_ = nullptr;
    wxTextCtrl* ip_ = nullptr;
    wxTextCtrl* netmask_ = nullptr;
    wxTextCtrl* gateway_ = nullptr;
    wxCheckBox* dhcp_ = nullptr;
    wxStaticText* localAddresses_ = nullptr;
    wxTextCtrl* ftpServer_ = nullptr;
    wxTextCtrl* ftpUser_ = nullptr;
    PasswordTwin password_;

    wxBitmapBundle lampGood_;
    wxBitmapBundle lampBad_;
    wxBitmapBundle lampUnknown_;
    // The lamps' places in the layout.
    int statisticsLamp_ = 0;
    int ftpLamp_ = 0;
    // What the last paint showed (null: no current device, no lamps).
    const wxBitmapBundle* statisticsLampShown_ = nullptr;
    const wxBitmapBundle* ftpLampShown_ = nullptr;
    // Socket waits run the event loop: one operation at a time.
    OperationGate gate_;

    wxDECLARE_EVENT_TABLE();
};
