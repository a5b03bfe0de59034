/*
 * Checks the Device Options form in a fixed order and returns the first problem found, with the
 * field to blame, so the page can show one message and move the cursor there. Each stage returns
 * as soon as it fails, so a FormCheck whose problem is None means every stage passed. The boot
 * path and CHIP.INI values are judged on trimmed copies, the blank check on the network values as
 * typed, and the address check on their trimmed form against what the device reported.
 */
#include "config/device_options_form.h"

#include "config/network_config.h"

const char* ToString(FormField field) {
    switch (field) {
    case FormField::None: return "None";
    case FormField::BootPath: return "BootPath";
    case FormField::DeviceName: return "DeviceName";
    case FormField::FtpServer: return "FtpServer";
    case FormField::FtpUser: return "FtpUser";
    case FormField::FtpPassword: return "FtpPassword";
    case FormField::IpAddress: return "IpAddress";
    case FormField::Netmask: return "Netmask";
    case FormField::Gateway: return "Gateway";
    }
    return "unknown";
}

const char* ToString(FormProblem problem) {
    switch (problem) {
    case FormProblem::None: return "None";
    case FormProblem::BootPathBadCharacters: return "BootPathBadCharacters";
    case FormProblem::BootPathTooLong: return "BootPathTooLong";
    case FormProblem::ChipIniValue: return "ChipIniValue";
    case FormProblem::BlankInNetworkValue: return "BlankInNetworkValue";
    case FormProblem::NetworkAddress: return "NetworkAddress";
    }
    return "unknown";
}

namespace {

// Trim(true) strips whitespace on the right, Trim(false) on the left; the text is taken by value,
// so the caller's string stays as typed.
wxString Trimmed(wxString text) {
    text.Trim(true).Trim(false);
    return text;
}

// AddressField::None and IpAddress both map to IpAddress, so a refused address check always names
// a form field the cursor can go to.
FormField FieldOf(AddressField field) {
    switch (field) {
    case AddressField::Netmask: return FormField::Netmask;
    case AddressField::Gateway: return FormField::Gateway;
    case AddressField::None:
    case AddressField::IpAddress: break;
    }
    return FormField::IpAddress;
}

}  // namespace

// dhcp is passed through untouched; the braces follow the member order ip, netmask, gateway, dhcp.
NetworkAddresses TrimmedNetworkAddresses(const NetworkAddresses& typed) {
    return NetworkAddresses{Trimmed(typed.ip), Trimmed(typed.netmask), Trimmed(typed.gateway),
                            typed.dhcp};
}

// Copies every member first and trims only the five listed texts, so any other member of
// ChipIniFields keeps its typed value.
ChipIniFields TrimmedChipIniFields(const ChipIniFields& typed) {
    ChipIniFields fields = typed;
    for (wxString* text : {&fields.deviceName, &fields.ftpServerIp, &fields.ftpUser,
                           &fields.ftpPassword, &fields.bootFile}) {
        *text = Trimmed(*text);
    }
    return fields;
}

FormCheck CheckDeviceOptionsForm(const DeviceOptionsForm& form, const DeviceInfo& shown) {
    FormCheck check;
    // Trimmed here because CheckBootPath expects a trimmed path; either failure ends the check
    // with the boot path field blamed.
    switch (CheckBootPath(Trimmed(form.chipIni.bootFile))) {
    case BootPathCheck::Ok: break;
    case BootPathCheck::BadCharacters:
        check.problem = FormProblem::BootPathBadCharacters;
        check.field = FormField::BootPath;
        return check;
    case BootPathCheck::TooLong:
        check.problem = FormProblem::BootPathTooLong;
        check.field = FormField::BootPath;
        return check;
    }

    // A value the INI library would quote or escape, or that has no byte in
    // the 8-bit file, would reach the device changed: refused before
    // anything is written.
    if (!shown.chipIniText.empty()) {
        // References into `form`, valid for this block only; the order of the array decides which
        // field is blamed when several values fail.
        const struct {
            const wxString& value;
            FormField field;
        } values[] = {
            {form.chipIni.deviceName, FormField::DeviceName},
            {form.chipIni.ftpServerIp, FormField::FtpServer},
            {form.chipIni.ftpUser, FormField::FtpUser},
            {form.chipIni.ftpPassword, FormField::FtpPassword},
        };
        for (const auto& value : values) {
            // check.value is overwritten on each pass, so after the loop it is None unless a value
            // was refused.
            check.value = CheckChipIniValue(Trimmed(value.value));
            if (check.value == ChipIniValueProblem::None) continue;
            check.problem = FormProblem::ChipIniValue;
            check.field = value.field;
            return check;
        }
    }

    // The device reads command 5 word by word. A value it would refuse must
    // stop us before CHIP.INI is written, or the file would hold settings
    // the device never confirmed.
    const struct {
        const wxString& value;
        FormField field;
    } words[] = {
        {form.network.ip, FormField::IpAddress},
        {form.network.netmask, FormField::Netmask},
        {form.network.gateway, FormField::Gateway},
    };
    // The untrimmed values are passed, so the blank check sees the network fields exactly as
    // typed.
    for (const auto& word : words) {
        if (IsNetworkConfigWord(word.value)) continue;
        check.problem = FormProblem::BlankInNetworkValue;
        check.field = word.field;
        return check;
    }

    // Only what the user changed is judged: the device works with what it
    // reported (an isolated network's 0.0.0.0 gateway, say).
    check.addresses = CheckNetworkAddresses(TrimmedNetworkAddresses(form.network),
                                            ReportedNetworkAddresses(shown));
    // check.addresses is kept in full so the page can tell which address problem was found; the
    // field is mapped to the form's own enum.
    if (!check.addresses.ok()) {
        check.problem = FormProblem::NetworkAddress;
        check.field = FieldOf(check.addresses.field);
    }
    return check;
}
