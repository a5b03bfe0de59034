// The Device Options page's workflows without a window, against a simulated
// device (device_options_workflows.json): "Save and reboot" up to the reboot
// (SaveSettings: read, confirm, keep a copy, write, read back, command 5, put
// back) and "Restore CHIP.INI" (RestoreChipIniCopy). Every outcome with the
// traffic it makes and the file the device holds afterwards; the page's own
// tests keep what the page does with them (fields, questions, messages).
//
// The copies of CHIP.INI go to a data folder of this test's own.
#include "config/chip_ini_transfer.h"
#include "config/chip_ini_backup.h"
#include "config/chip_ini_restore.h"
#include "config/settings_save.h"
#include "core/progress.h"
#include "tests/support/device_chip_ini.h"
#include "tests/support/lan_checks.h"
#include "tests/support/temp_folder.h"
#include "tests/support/access.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The simulator's name keys its log, its stored file and its fault settings (Scoped); the serial
// keys the kept copies through ListChipIniBackups and WriteChipIniBackup.
const char kDevice[] = "wf";
const wxString kAddress = "198.18.0.40";
constexpr std::int32_t kSerial = 0x40;

using vmlan::Replaced;

// These wrappers bind the simulator's name, so each test passes only the log mark it took before
// the traffic it checks.
std::string StoredChipIni() { return vmlan::StoredChipIni(kDevice); }
void ChangeStoredChipIni(const std::string& bytes) { vmlan::ChangeStoredChipIni(kDevice, bytes); }
std::vector<std::string> CommandFiveDatagrams(std::size_t from) {
    return vmlan::CommandFiveDatagrams(kDevice, from);
}

// Only commands whose argument is CHIP.INI are counted, so "STOR" and "RETR" here mean uploads and
// downloads of that one file.
std::size_t CountCommands(std::size_t from, const std::string& cmd) {
    return vmlan::CountFtpCommands(kDevice, from, cmd, "CHIP.INI");
}

// Notes the steps the workflows report.
class StepLog : public ProgressSink {
public:
    // The device count is ignored; the steps are kept in the order they are reported, so a test
    // compares the whole sequence, not just membership.
    void DevicesTested(int, unsigned, unsigned) override {}
    void ChipIniStepStarted(ChipIniStep step) override { steps.push_back(step); }
    std::vector<ChipIniStep> steps;
};

using Steps = std::vector<ChipIniStep>;

// The record as the search and the connection test leave it: the device's
// addresses and key, its CHIP.INI read and its keys taken.
DeviceInfo TestedDevice() {
    // Reads the scenario's CHIP.INI over factory access and hands the bytes to TakeRestoredChipIni
    // to fill the record. It also sets ftpReachable, so restores do not stop at NoConnection. Each
    // call reads the file as it is at that moment.
    DeviceInfo device;
    device.serial = kSerial;
    device.name = kDevice;
    device.ipAddress = device.contactAddress = kAddress;
    device.netmask = "255.255.255.0";
    device.gateway = "198.18.0.254";
    device.extendedField9 = "keyW";
    device.ftpReachable = true;
    std::string bytes;
    EXPECT_EQ(ReadChipIni(FactoryAccess(kAddress), &bytes), ChipIniReadResult::Read);
    TakeRestoredChipIni(device, bytes);
    return device;
}

// In the last test, front() is the copy written most recently. A chooser returning 0 picks that
// entry.
std::vector<ChipIniBackup> Copies() { return ListChipIniBackups(kSerial); }

class WorkflowTest : public ::testing::Test {
protected:
    // The data folder lives for the whole suite: every copy the workflows keep goes there. It is
    // deleted once, after the last test.
    static void SetUpTestSuite() { dataFolder_ = new ScopedDataFolder("varimesh-workflows"); }
    static void TearDownTestSuite() {
        delete dataFolder_;
        dataFolder_ = nullptr;
    }

    // Every copy left by an earlier test is removed, so the copy counts each test asserts start
    // from zero.
    void SetUp() override {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan: it talks to a simulated "
                                        "device";
        original_ = StoredChipIni();
        ASSERT_FALSE(original_.empty());
        for (const ChipIniBackup& copy : Copies()) wxRemoveFile(copy.path);
        ASSERT_TRUE(Copies().empty());
    }
    // Each test starts from the scenario's file.
    void TearDown() override { ChangeStoredChipIni(original_); }

    // The network fields as the page shows them.
    static NetworkAddresses Typed(const DeviceInfo& shown) {
        // These are the addresses the record reports, so by default nothing in the network
        // changes. A test wanting a new address edits the returned value.
        return ReportedNetworkAddresses(shown);
    }

    std::string original_;
    static ScopedDataFolder* dataFolder_;
};

ScopedDataFolder* WorkflowTest::dataFolder_ = nullptr;

// Confirms every plan, so a run goes on to the write without a question stopping it.
const auto kYes = [](const SavePlan&) { return true; };

// The one changed field must yield one shown change, one upload, three downloads, one kept copy
// equal to the original, and one command-5 datagram.
TEST_F(WorkflowTest, ANameChangeIsKeptWrittenReadBackAndSent) {
    const DeviceInfo shown = TestedDevice();
    ChipIniFields fields = ShownChipIniFields(shown);
    fields.deviceName = "MILL";
    StepLog log;
    SavePlan plan;
    std::vector<ChipIniChange> asked;
    const std::size_t mark = vmlan::LogSize(kDevice);
    const SaveResult saved = SaveSettings(
        shown, ContactAccess(shown), Typed(shown), &fields,
        [&asked](const SavePlan& p) {
            asked = p.changes;
            return true;
        },
        &log, &plan);
    EXPECT_EQ(saved.outcome, SaveOutcome::Taken) << ToString(saved.outcome);
    // Only lines that differ are offered for confirmation, not the whole file.
    ASSERT_EQ(asked.size(), 1u) << "the user saw the one line that changes";
    EXPECT_EQ(asked[0].before, "NAME=wf");
    EXPECT_EQ(asked[0].after, "NAME=MILL");
    EXPECT_FALSE(plan.networkChanged);
    // Only the NAME line changes; every other byte, CRLF endings included, stays as the device
    // held it.
    EXPECT_EQ(StoredChipIni(), Replaced(original_, "NAME=wf\r\n", "NAME=MILL\r\n"));
    EXPECT_EQ(CountCommands(mark, "STOR"), 1u);
    // Read for the save, read before the write, read back after it.
    EXPECT_EQ(CountCommands(mark, "RETR"), 3u);
    const std::vector<ChipIniBackup> copies = Copies();
    ASSERT_EQ(copies.size(), 1u) << "a copy on every save";
    std::string kept;
    EXPECT_TRUE(ReadChipIniBackup(copies[0].path, &kept));
    EXPECT_EQ(kept, original_);
    // The datagram carries the record's key word, command 5 and the typed addresses. It ends in
    // one NUL byte, added explicitly because a string literal would drop it.
    EXPECT_EQ(CommandFiveDatagrams(mark),
              (std::vector<std::string>{
                  std::string("keyW 5 0 198.18.0.40 255.255.255.0 198.18.0.254") + '\0'}));
    EXPECT_EQ(log.steps, (Steps{ChipIniStep::Reading, ChipIniStep::Saving,
                                ChipIniStep::SendingNetworkConfig}));
}

// Declining the plan stops everything after the read: no copy, no upload, no datagram. Reading is
// the only step reported.
TEST_F(WorkflowTest, NothingIsWrittenOrSentUnlessTheUserConfirms) {
    const DeviceInfo shown = TestedDevice();
    ChipIniFields fields = ShownChipIniFields(shown);
    fields.driveB = true;
    const std::size_t mark = vmlan::LogSize(kDevice);
    StepLog log;
    const SaveResult saved = SaveSettings(shown, ContactAccess(shown), Typed(shown), &fields,
                                          [](const SavePlan&) { return false; }, &log);
    EXPECT_EQ(saved.outcome, SaveOutcome::NotConfirmed) << ToString(saved.outcome);
    EXPECT_EQ(CountCommands(mark, "STOR"), 0u);
    EXPECT_TRUE(CommandFiveDatagrams(mark).empty());
    EXPECT_TRUE(Copies().empty());
    EXPECT_EQ(StoredChipIni(), original_);
    EXPECT_EQ(log.steps, (Steps{ChipIniStep::Reading}));
}

// Whatever stops the save before command 5 leaves the device its file, and
// nothing is sent.
TEST_F(WorkflowTest, FailuresBeforeTheNetworkCommandLeaveTheFileAndSendNothing) {
    // The uploads count is 3 when the new file breaks twice (once, then retried) before the
    // original goes back. It is 2 when the read-back differs and the original goes back. Refused
    // log-in and a missing drive A stop in preparation, with no upload and no copy; those rows
    // expect chipIni to read Saved.
    const struct {
        const char* label;
        std::vector<std::pair<std::string, std::string>> keys;
        SaveOutcome outcome;
        SavePrepareResult prepared;
        ChipIniSaveResult chipIni;
        std::size_t uploads;  // the new file (tried again once), then the original
        bool copyKept;
    } rows[] = {
        {"both uploads of the new file break",
         {{"ftp_break_stor_after", "40"}, {"ftp_break_times", "2"}},
         SaveOutcome::ChipIniFailed, SavePrepareResult::Ready, ChipIniSaveResult::NotWritten, 3,
         true},
        {"the device stores something else",
         {{"ftp_stor_corrupt_at", "12"}, {"ftp_stor_corrupt_times", "1"}},
         SaveOutcome::ChipIniFailed, SavePrepareResult::Ready,
         ChipIniSaveResult::ReadBackDiffered, 2, true},
        {"log-in refused", {{"ftp_login", "\"refuse\""}}, SaveOutcome::NotPrepared,
         SavePrepareResult::ConnectionFailed, ChipIniSaveResult::Saved, 0, false},
        {"no drive A", {{"drives", "[\"d\"]"}}, SaveOutcome::NotPrepared,
         SavePrepareResult::NotRead, ChipIniSaveResult::Saved, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // SetUp clears copies once per test, so each row clears them again before its own count.
        for (const ChipIniBackup& copy : Copies()) wxRemoveFile(copy.path);
        const DeviceInfo shown = TestedDevice();
        ChipIniFields fields = ShownChipIniFields(shown);
        fields.deviceName = "WORKSHOP4";
        std::size_t mark = 0;
        SaveResult saved;
        {
            // The mark is taken after the fault keys apply and after TestedDevice's own read, so
            // only the save's traffic is counted. The keys are dropped when the block ends, before
            // the checks.
            Scoped fault(kDevice, row.keys);
            mark = vmlan::LogSize(kDevice);
            saved = SaveSettings(shown, ContactAccess(shown), Typed(shown), &fields, kYes);
        }
        EXPECT_EQ(saved.outcome, row.outcome) << ToString(saved.outcome);
        EXPECT_EQ(saved.prepared, row.prepared) << ToString(saved.prepared);
        EXPECT_EQ(saved.chipIni, row.chipIni) << ToString(saved.chipIni);
        EXPECT_EQ(CountCommands(mark, "STOR"), row.uploads);
        // In every row the device ends with the scenario's file, whether or not anything was
        // uploaded.
        EXPECT_EQ(StoredChipIni(), original_);
        EXPECT_EQ(Copies().size(), row.copyKept ? 1u : 0u)
            << "kept before the first byte was written";
        EXPECT_TRUE(CommandFiveDatagrams(mark).empty());
    }
}

// The save starts from the file the device holds now; the user is shown what
// was changed there since the page was filled (the password masked). When the
// file changes again while the question is open, nothing is written.
TEST_F(WorkflowTest, ChangesOnTheDeviceAreKeptNamedAndNeverOverwritten) {
    // The device's file now differs from what the page was filled from in two lines. The plan must
    // name both, in file order, with the password masked on both sides.
    const DeviceInfo shown = TestedDevice();
    const std::string onDevice =
        Replaced(Replaced(original_, "FTP_PASSWORD=cnc\r\n", "FTP_PASSWORD=n3w\r\n"),
                 "LAST_VISIT=2024-03-01\r\n", "LAST_VISIT=2025-06-30\r\n");
    ChangeStoredChipIni(onDevice);
    ChipIniFields fields = ShownChipIniFields(shown);
    fields.driveB = true;
    const std::string again = Replaced(onDevice, "FTP_NOOP_TIME=30\r\n", "FTP_NOOP_TIME=60\r\n");

    std::size_t mark = vmlan::LogSize(kDevice);
    SavePlan plan;
    SaveResult saved = SaveSettings(
        shown, ContactAccess(shown), Typed(shown), &fields,
        [&again](const SavePlan&) {
            // Changing the file inside the confirmation models a change while the question is
            // open. The save then ends with ChangedOnDevice, and the third version stays
            // untouched.
            ChangeStoredChipIni(again);
            return true;
        },
        nullptr, &plan);
    ASSERT_EQ(plan.changedOnDevice.size(), 2u);
    EXPECT_EQ(plan.changedOnDevice[0].before, "FTP_PASSWORD=********");
    EXPECT_EQ(plan.changedOnDevice[0].after, "FTP_PASSWORD=********");
    EXPECT_EQ(plan.changedOnDevice[1].after, "LAST_VISIT=2025-06-30");
    EXPECT_EQ(saved.outcome, SaveOutcome::ChipIniFailed) << ToString(saved.outcome);
    EXPECT_EQ(saved.chipIni, ChipIniSaveResult::ChangedOnDevice) << ToString(saved.chipIni);
    EXPECT_EQ(StoredChipIni(), again);
    EXPECT_EQ(CountCommands(mark, "STOR"), 0u);
    EXPECT_TRUE(CommandFiveDatagrams(mark).empty());

    // Asked again, the save keeps the password and the visit set on the device.
    ChangeStoredChipIni(onDevice);
    mark = vmlan::LogSize(kDevice);
    saved = SaveSettings(shown, ContactAccess(shown), Typed(shown), &fields, kYes);
    EXPECT_EQ(saved.outcome, SaveOutcome::Taken) << ToString(saved.outcome);
    EXPECT_EQ(StoredChipIni(), Replaced(onDevice, "DRIVES=d\r\n", "DRIVES=bd\r\n"));
}

// A refused command 5: CHIP.INI goes back when it held a changed network
// value (it would bring that value at the next start), stays when only other
// settings changed, and with no CHIP.INI nothing but the command happened.
TEST_F(WorkflowTest, ARefusedNetworkCommandUndoesOnlyWhatMustNotStay) {
    // Command 5 is refused in every row. A changed address means two uploads, the new file then
    // the original, plus a PuttingBack step. A rename alone means one upload, and the file stays
    // changed. Without fields, no file traffic happens, only the command.
    const struct {
        const char* label;
        const char* outcome5;
        const char* newAddress;  // null: unchanged
        const char* newName;     // null: the page had no CHIP.INI
        SaveOutcome outcome;
        NetworkConfigResult network;
        std::size_t uploads;
        bool fileChanged;
        Steps steps;
    } rows[] = {
        {"new address refused", "-1", "198.18.0.41", "wf", SaveOutcome::NetworkFailedPutBack,
         NetworkConfigResult::Refused, 2, false,
         {ChipIniStep::Reading, ChipIniStep::Saving, ChipIniStep::SendingNetworkConfig,
          ChipIniStep::PuttingBack}},
        {"new name, command refused", "-1", nullptr, "RENAMED",
         SaveOutcome::NetworkFailedChipIniKept, NetworkConfigResult::Refused, 1, true,
         {ChipIniStep::Reading, ChipIniStep::Saving, ChipIniStep::SendingNetworkConfig}},
        {"no CHIP.INI, change failed", "0", nullptr, nullptr, SaveOutcome::NetworkFailed,
         NetworkConfigResult::ChangeFailed, 0, false, {ChipIniStep::SendingNetworkConfig}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // An earlier row may leave a renamed file and a copy, so each row starts again from the
        // scenario's file and no copies.
        ChangeStoredChipIni(original_);
        for (const ChipIniBackup& copy : Copies()) wxRemoveFile(copy.path);
        const DeviceInfo shown = TestedDevice();
        NetworkAddresses typed = Typed(shown);
        if (row.newAddress != nullptr) typed.ip = row.newAddress;
        ChipIniFields fields = ShownChipIniFields(shown);
        if (row.newName != nullptr) fields.deviceName = row.newName;
        // The simulator answers command 5 with this outcome. -1 maps to Refused and 0 to
        // ChangeFailed, as the network results show.
        Scoped refuse(kDevice, {{"cmd5_outcome", row.outcome5}});
        const std::size_t mark = vmlan::LogSize(kDevice);
        StepLog log;
        // A null fields pointer stands for a page without CHIP.INI, which skips reading and saving
        // entirely.
        const SaveResult saved = SaveSettings(shown, ContactAccess(shown), typed,
                                              row.newName ? &fields : nullptr,
                                              kYes, &log);
        EXPECT_EQ(saved.outcome, row.outcome) << ToString(saved.outcome);
        EXPECT_EQ(saved.network, row.network) << ToString(saved.network);
        // putBack reads Saved in every row, including those where nothing was put back.
        EXPECT_EQ(saved.putBack, ChipIniSaveResult::Saved) << ToString(saved.putBack);
        EXPECT_EQ(CountCommands(mark, "STOR"), row.uploads);
        EXPECT_EQ(StoredChipIni() != original_, row.fileChanged);
        EXPECT_EQ(CommandFiveDatagrams(mark).size(), 1u);
        EXPECT_EQ(log.steps, row.steps);
    }
}

TEST_F(WorkflowTest, ARestoreWithoutAWayOrACopyTouchesNothing) {
    DeviceInfo unreachable = TestedDevice();
    unreachable.ftpReachable = false;
    DeviceInfo loginFailed = TestedDevice();
    loginFailed.ftpLoginFailed = true;
    const DeviceInfo device = TestedDevice();
    // One chooser always picks the first offered copy; the other returns -1 to pick none.
    const auto first = [](const std::vector<ChipIniBackup>&) { return 0; };
    const auto none = [](const std::vector<ChipIniBackup>&) { return -1; };

    const std::size_t mark = vmlan::LogSize(kDevice);
    // A record marked unreachable or with a failed log-in stops the restore at NoConnection,
    // before any copy is offered.
    EXPECT_EQ(RestoreChipIniCopy(unreachable, ContactAccess(unreachable), first).outcome,
              RestoreOutcome::NoConnection);
    EXPECT_EQ(RestoreChipIniCopy(loginFailed, ContactAccess(loginFailed), first).outcome,
              RestoreOutcome::NoConnection);
    EXPECT_EQ(RestoreChipIniCopy(device, ContactAccess(device), first).outcome,
              RestoreOutcome::NoCopy);
    ASSERT_FALSE(WriteChipIniBackup(kSerial, original_).empty());
    EXPECT_EQ(RestoreChipIniCopy(device, ContactAccess(device), none).outcome,
              RestoreOutcome::NotChosen);
    // Far larger than any CHIP.INI: not read, not sent.
    ASSERT_FALSE(WriteChipIniBackup(kSerial, std::string(2 * 1024 * 1024, 'x')).empty());
    const RestoreResult huge = RestoreChipIniCopy(device, ContactAccess(device), first);
    EXPECT_EQ(huge.outcome, RestoreOutcome::CopyUnreadable);
    EXPECT_EQ(huge.copyPath, Copies().front().path);
    // Waiting until the connections close first means that a late connection would appear in the
    // tcp_accept check.
    EXPECT_TRUE(vmlan::WaitConnectionsClosed(kDevice, mark));
    EXPECT_TRUE(vmlan::LogEvents(kDevice, "tcp_accept", mark).empty());
    {
        Scoped refuse(kDevice, {{"ftp_login", "\"refuse\""}});
        // With two copies, index 1 is chosen. The refused log-in yields NotWritten with
        // ConnectionFailed, and the stored file stays the original.
        const RestoreResult refused =
            RestoreChipIniCopy(device, ContactAccess(device),
                               [](const std::vector<ChipIniBackup>&) { return 1; });
        EXPECT_EQ(refused.outcome, RestoreOutcome::NotWritten);
        EXPECT_EQ(refused.chipIni, ChipIniSaveResult::ConnectionFailed);
    }
    EXPECT_EQ(StoredChipIni(), original_);
}

// The chosen copy is written and read back on one connection; the file it
// replaced is kept, so the next restore undoes it.
TEST_F(WorkflowTest, AKeptCopyIsWrittenBackVerifiedAndCanBeUndone) {
    // The kept copy differs from the original only in NAME, so the restored file and the undo can
    // each be told apart by one line.
    const std::string kept = Replaced(original_, "NAME=wf\r\n", "NAME=KEPT\r\n");
    ASSERT_FALSE(WriteChipIniBackup(kSerial, kept).empty());
    DeviceInfo device = TestedDevice();
    std::size_t offered = 0;
    const auto newest = [&offered](const std::vector<ChipIniBackup>& copies) {
        offered = copies.size();
        return 0;
    };
    std::size_t mark = vmlan::LogSize(kDevice);
    StepLog log;
    const RestoreResult restored = RestoreChipIniCopy(device, ContactAccess(device), newest, &log);
    EXPECT_EQ(restored.outcome, RestoreOutcome::Restored) << ToString(restored.outcome);
    EXPECT_EQ(offered, 1u);
    EXPECT_EQ(restored.bytes, kept);
    EXPECT_EQ(StoredChipIni(), kept);
    EXPECT_EQ(log.steps, (Steps{ChipIniStep::Restoring}));
    std::vector<std::string> transfers;
    for (const std::string& record : vmlan::LogEvents(kDevice, "ftp_cmd", mark)) {
        const std::string cmd = vmlan::JsonString(record, "cmd");
        if (cmd == "RETR" || cmd == "STOR") transfers.push_back(cmd);
    }
    // One connection reads the current file (so it can be kept), writes the copy, then reads it
    // back to verify it.
    EXPECT_EQ(transfers, (std::vector<std::string>{"RETR", "STOR", "RETR"}));
    const std::vector<ChipIniBackup> copies = Copies();
    // The restore adds the file it replaced as a second copy. The next chooser pick of 0 lands on
    // it.
    ASSERT_EQ(copies.size(), 2u);
    std::string replaced;
    EXPECT_TRUE(ReadChipIniBackup(copies.front().path, &replaced));
    EXPECT_EQ(replaced, original_) << "the file it replaced is kept too";

    // The record is refilled from the restored bytes, as the page does, so its keys show KEPT.
    TakeRestoredChipIni(device, restored.bytes);
    EXPECT_EQ(device.iniDeviceName, "KEPT") << "the record holds the restored file";

    mark = vmlan::LogSize(kDevice);
    // Restoring the newest copy again brings back the replaced original, which undoes the first
    // restore. Two copies are offered this time.
    EXPECT_EQ(RestoreChipIniCopy(device, ContactAccess(device), newest).outcome,
              RestoreOutcome::Restored);
    EXPECT_EQ(offered, 2u);
    EXPECT_EQ(StoredChipIni(), original_);
}

}  // namespace
