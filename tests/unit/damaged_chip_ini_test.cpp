// Damaged CHIP.INI files the fuzzer found trouble with: each comes back whole
// after a save, and loading and saving it neither logs nor asserts (in the
// program either would pop up a library dialog in the middle of a refresh).
#include "config/chip_ini.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <string>
#include <vector>

namespace {

std::size_t logged = 0;
std::size_t asserted = 0;

class CountingLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++logged; }
};

void CountingAssertHandler(const wxString&, int, const wxString&, const wxString&,
                           const wxString&) {
    ++asserted;
}

// Counts what the library logs or asserts while a test runs.
class DamagedChipIni : public ::testing::Test {
protected:
    void SetUp() override {
        logged = asserted = 0;
        previousLog_ = wxLog::SetActiveTarget(&log_);
        previousAssert_ = wxSetAssertHandler(CountingAssertHandler);
    }
    void TearDown() override {
        wxSetAssertHandler(previousAssert_);
        wxLog::SetActiveTarget(previousLog_);
    }

private:
    CountingLog log_;
    wxLog* previousLog_ = nullptr;
    wxAssertHandler_t previousAssert_ = nullptr;
};

// The file's bytes as a string, NUL bytes included.
std::string Bytes(const wxString& text) {
    std::string bytes;
    for (wxUniChar c : text) bytes += static_cast<char>(c.GetValue());
    return bytes;
}

}  // namespace

TEST_F(DamagedChipIni, EveryLineComesBackQuietly) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> keptParts;  // each must be in the saved file
    };
    const Case cases[] = {
        // The library reads a C string: all after the first NUL was lost.
        {"NUL inside a value", "[DEVICE]\r\nNAME=Pre\0ss1\r\n[OTHER]\r\nKEEP=me\r\n"s,
         {"NAME=Pre\0ss1\r\n"s, "[OTHER]\r\nKEEP=me\r\n"}},
        {"file padded with NUL bytes", "[OTHER]\r\nKEEP=me\r\n\0\0\0\0"s,
         {"[OTHER]\r\nKEEP=me\r\n", "\r\n\0\0\0\0\r\n"s}},
        // Our own mark for empty lines used to be this comment.
        {"comment that looks like the empty-line mark", "[OTHER]\r\n;\x01\r\nKEEP=me\r\n",
         {"[OTHER]\r\n;\x01\r\nKEEP=me\r\n"}},
        // An empty key made the library assert.
        {"line with an empty key", "[OTHER]\r\n=value\r\nKEEP=me\r\n",
         {"[OTHER]\r\n=value\r\nKEEP=me\r\n"}},
        {"line without = and a broken header", "[OTHER\r\ngarbage line\r\n[USER]]\r\n",
         {"[OTHER\r\ngarbage line\r\n[USER]]\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceInfo device;
        device.chipIniText = ChipIniTextFromFile(c.file);
        device.chipIniLoaded = true;
        ReadChipIniKeys(device);
        device.ipAddress = "198.18.0.10";
        const std::string saved = Bytes(BuildChipIniText(device));
        for (const std::string& part : c.keptParts) {
            EXPECT_NE(saved.find(part), std::string::npos) << "missing [" << part << "] in ["
                                                           << saved << "]";
        }
    }
    EXPECT_EQ(logged, 0u);
    EXPECT_EQ(asserted, 0u);
}

TEST_F(DamagedChipIni, NulInAValueIsReadAndWrittenAsIs) {
    using namespace std::string_literals;
    DeviceInfo device;
    device.chipIniText = ChipIniTextFromFile("[DEVICE]\r\nNAME=Pre\0ss1\r\n"s);
    ReadChipIniKeys(device);
    EXPECT_EQ(Bytes(device.iniDeviceName), "Pre\0ss1"s);
    device.iniDeviceName = wxString("Mill\0 2", wxConvISO8859_1, 7);
    EXPECT_NE(Bytes(BuildChipIniText(device)).find("NAME=Mill\0 2\r\n"s), std::string::npos);
}
