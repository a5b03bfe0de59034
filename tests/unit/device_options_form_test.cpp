// The Device Options form's check before a save: which problem the page
// tells, and in which field, for each kind of typed value.
#include "config/device_options_form.h"
#include "ui/device_options_words.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A device with a CHIP.INI the values go into, at a static address.
DeviceInfo Shown(bool withChipIni) {
    // A record at a static address whose addresses equal those Filled puts in the form, so the
    // unedited form passes.
    DeviceInfo device;
    device.ipAddress = "192.168.0.20";
    device.netmask = "255.255.255.0";
    device.gateway = "192.168.0.1";
    // A non-empty chipIniText is what makes the CHIP.INI fields count. The row with withChipIni
    // false passes even with a bad device name.
    if (withChipIni) device.chipIniText = "[CHIP]\nDEVICENAME=mill\n";
    return device;
}

// The form as the page fills it for that device.
DeviceOptionsForm Filled() {
    // Every value here passes the check, so each case's edit introduces only the problem that case
    // expects.
    DeviceOptionsForm form;
    form.chipIni.deviceName = "mill";
    form.chipIni.ftpServerIp = "192.168.0.5";
    form.chipIni.ftpUser = "dnc";
    form.chipIni.ftpPassword = "secret";
    form.chipIni.bootFile = "D:\\BOOT.BIN";
    // dhcp is false, so the address fields are judged.
    form.network = NetworkAddresses{"192.168.0.20", "255.255.255.0", "192.168.0.1", false};
    return form;
}

}  // namespace

TEST(DeviceOptionsForm, NamesTheFirstProblemAndItsField) {
    using P = FormProblem;
    using F = FormField;
    using Edit = std::function<void(DeviceOptionsForm&)>;
    // Exactly one character past kMaxBootPathLength, all upper-case 'A', so only the length can
    // fail.
    const wxString tooLong(wxUniChar('A'), kMaxBootPathLength + 1);
    const struct {
        const char* name;
        bool withChipIni;
        Edit edit;
        FormProblem problem;
        FormField field;
    } cases[] = {
        {"as filled", true, [](DeviceOptionsForm&) {}, P::None, F::None},
        {"blanks around the values are trimmed", true,
         [](DeviceOptionsForm& f) {
             // Leading and trailing blanks in any of these fields do not make a problem.
             f.chipIni.bootFile = "  D:\\BOOT.BIN ";
             f.chipIni.deviceName = " mill ";
             f.network.ip = " 192.168.0.20 ";
         },
         P::None, F::None},
        {"boot path in lower case", true,
         [](DeviceOptionsForm& f) { f.chipIni.bootFile = "d:\\boot.bin"; },
         P::BootPathBadCharacters, F::BootPath},
        {"boot path one character too long", true,
         [&tooLong](DeviceOptionsForm& f) { f.chipIni.bootFile = tooLong; }, P::BootPathTooLong,
         F::BootPath},
        {"boot path before every other problem", true,
         [](DeviceOptionsForm& f) {
             // Three fields are wrong at once, yet the boot path's problem is the one reported, so
             // it is checked before the others.
             f.chipIni.bootFile = "a b";
             f.chipIni.deviceName = "\"mill";
             f.network.ip = "1 2";
         },
         P::BootPathBadCharacters, F::BootPath},
        {"device name starting with a quote", true,
         [](DeviceOptionsForm& f) { f.chipIni.deviceName = "\"mill"; }, P::ChipIniValue,
         F::DeviceName},
        {"FTP server with a tab", true,
         [](DeviceOptionsForm& f) { f.chipIni.ftpServerIp = "192.168.0.5\t1"; }, P::ChipIniValue,
         F::FtpServer},
        {"FTP user beyond ISO-8859-1", true,
         [](DeviceOptionsForm& f) { f.chipIni.ftpUser = wxString::FromUTF8("d\xe2\x82\xac"); },
         P::ChipIniValue, F::FtpUser},
        {"FTP password with a control character", true,
         [](DeviceOptionsForm& f) { f.chipIni.ftpPassword = "se\x01" "cret"; }, P::ChipIniValue,
         F::FtpPassword},
        {"CHIP.INI values are not judged without a CHIP.INI", false,
         [](DeviceOptionsForm& f) { f.chipIni.deviceName = "\"mill"; }, P::None, F::None},
        {"blank inside the IP address", true,
         [](DeviceOptionsForm& f) { f.network.ip = "192.168.0. 20"; }, P::BlankInNetworkValue,
         F::IpAddress},
        {"blank inside the gateway", true,
         [](DeviceOptionsForm& f) { f.network.gateway = "192.168 .0.1"; },
         P::BlankInNetworkValue, F::Gateway},
        {"blank inside, before a malformed address", true,
         [](DeviceOptionsForm& f) {
             // 300 is not a valid address part, yet the blank in the netmask is what gets
             // reported. Blanks in any network field come before malformed addresses.
             f.network.ip = "300.1.1.1";
             f.network.netmask = "255.255. 255.0";
         },
         P::BlankInNetworkValue, F::Netmask},
        {"netmask with a hole", true,
         [](DeviceOptionsForm& f) { f.network.netmask = "255.0.255.0"; }, P::NetworkAddress,
         F::Netmask},
        {"gateway outside the subnet", true,
         [](DeviceOptionsForm& f) { f.network.gateway = "10.0.0.1"; }, P::NetworkAddress,
         F::Gateway},
        {"IP address is the subnet's broadcast", true,
         [](DeviceOptionsForm& f) { f.network.ip = "192.168.0.255"; }, P::NetworkAddress,
         F::IpAddress},
        {"with DHCP the addresses are not judged", true,
         [](DeviceOptionsForm& f) {
             // With DHCP on, even an IP with 300 in it raises no problem.
             f.network.ip = "300.1.1.1";
             f.network.dhcp = true;
         },
         P::None, F::None},
    };
    // Each case starts from Filled, applies its edit, and checks the problem, the field, ok() and
    // the message together.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOptionsForm form = Filled();
        c.edit(form);
        const FormCheck check = CheckDeviceOptionsForm(form, Shown(c.withChipIni));
        EXPECT_EQ(check.problem, c.problem);
        EXPECT_EQ(check.field, c.field);
        EXPECT_EQ(check.ok(), c.problem == P::None);
        // Every problem is told; none for a form that passed.
        EXPECT_EQ(FormCheckMessage(check).empty(), c.problem == P::None);
    }
}
