// Device Options refuses CHIP.INI values that would not reach the device as
// typed: a leading quote or a TAB, CR or LF (the INI library would quote or
// escape them) and characters beyond ISO-8859-1 (no byte in the 8-bit file).
// Each is refused with its field named, and nothing reaches the device: no FTP
// command, no datagram, no shell line.
#include "pages/page_device_options.h"
#include "tests/gui/page_test_support.h"

#include <wx/textctrl.h>

#include <functional>

namespace {

enum { kDeviceOptionsPage = 2 };
const char kDevice[] = "Drill";

class ChipIniValuesTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() { OpenAfterFirstRefresh(kDeviceOptionsPage); }
    static NBpageDeviceOptions* Page() { return frame_->GetDeviceOptionsPage(); }
};

wxString Message(const wxString& text, const wxString& field) {
    return wxString::Format(wxGetTranslation(text), wxGetTranslation(field));
}

const wxString kQuote = "The %s must not start with a quotation mark (\"): CHIP.INI would not "
                        "keep it as typed.";
const wxString kControl = "The %s must not contain tabs, line breaks or other control characters.";
const wxString kEightBit =
    "The %s contains a character the device cannot store. Use Western European letters only.";

}  // namespace

TEST_F(ChipIniValuesTest, ValuesTheFileWouldChangeAreRefusedWithTheirField) {
    NBpageDeviceOptions* p = Page();
    ASSERT_FALSE(p->GetDeviceNameField()->GetValue().empty()) << "CHIP.INI was not loaded";
    const struct {
        const char* name;
        std::function<wxTextCtrl*()> field;
        wxString value;
        wxString message;
    } cases[] = {
        {"leading quote in the name", [p] { return p->GetDeviceNameField(); }, "\"Drill",
         Message(kQuote, "device name")},
        {"TAB in the FTP user", [p] { return p->GetFtpUserField(); }, "cnc\tuser",
         Message(kControl, "FTP server's user")},
        {"CR in the FTP server", [p] { return p->GetFtpServerField(); }, "198.18.0.1\rX",
         Message(kControl, "FTP server's IP address")},
        {"LF in the password", [p] { return p->GetFtpPasswordField(); }, "pass\nword",
         Message(kControl, "FTP server's password")},
        {"euro sign in the name", [p] { return p->GetDeviceNameField(); },
         wxString::FromUTF8("Dr\xE2\x82\xACll"), Message(kEightBit, "device name")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxTextCtrl* field = c.field();
        const wxString before = field->GetValue();
        field->ChangeValue(c.value);
        const std::size_t mark = vmlan::LogSize(kDevice);
        wxTEST_DIALOG(Click(p->GetSaveButton()),
                      ExpectMessage(c.message, wxID_OK, _("Varimesh - error")));
        EXPECT_TRUE(field->HasFocus()) << "the field to correct is focused";
        field->ChangeValue(before);
        // Nothing at all went to the device: no connection, no datagram.
        EXPECT_EQ(vmlan::LogLines(kDevice, mark), std::vector<std::string>());
    }
}
