// The messages the Device Options page shows for what its workflows return:
// one row per outcome, the text the user reads (the catalogue is not loaded,
// so the English source text).
#include "ui/device_options_words.h"

#include <gtest/gtest.h>

namespace {

// Sets only the outcome; every other field keeps its SaveResult default, so each row below sets
// just the sub-result that picks its wording.
SaveResult Result(SaveOutcome outcome) {
    SaveResult result;
    result.outcome = outcome;
    return result;
}

// The rows show which sub-result picks the text for each failure outcome. ChipIniFailed uses
// chipIni, NetworkFailed uses network, NotPrepared uses prepared, and NetworkFailedPutBack uses
// both network and putBack. Taken and NotConfirmed expect an empty message.
TEST(DeviceOptionsWords, EverySaveOutcomeHasItsMessage) {
    SaveResult notWritten = Result(SaveOutcome::ChipIniFailed);
    notWritten.chipIni = ChipIniSaveResult::NotWritten;
    SaveResult differed = Result(SaveOutcome::ChipIniFailed);
    differed.chipIni = ChipIniSaveResult::ReadBackDiffered;
    SaveResult changed = Result(SaveOutcome::ChipIniFailed);
    changed.chipIni = ChipIniSaveResult::ChangedOnDevice;
    SaveResult putBack = Result(SaveOutcome::NetworkFailedPutBack);
    putBack.network = NetworkConfigResult::Refused;
    // Copied from putBack, so the outcome and the Refused network stay the same. Only the putBack
    // field then differs, and the two rows show that this field alone switches between the
    // put-back wording and the warning that the new settings may take effect.
    SaveResult notPutBack = putBack;
    notPutBack.putBack = ChipIniSaveResult::MayBeDamaged;
    SaveResult failed = Result(SaveOutcome::NetworkFailed);
    failed.network = NetworkConfigResult::ChangeFailed;
    SaveResult silent = Result(SaveOutcome::NetworkFailed);
    silent.network = NetworkConfigResult::NoReply;
    SaveResult notRead = Result(SaveOutcome::NotPrepared);
    notRead.prepared = SavePrepareResult::NotRead;
    SaveResult noConnection = Result(SaveOutcome::NotPrepared);
    noConnection.prepared = SavePrepareResult::ConnectionFailed;
    const struct {
        const char* label;
        SaveResult result;
        const char* text;
    } rows[] = {
        {"uploads broke", notWritten,
         "Error saving chip.ini!\nThe device keeps the CHIP.INI it had; nothing was changed."},
        {"read back differed", differed,
         "Error saving chip.ini!\nThe file read back from the device differed from the one "
         "sent. The previous CHIP.INI was put back; nothing was changed."},
        {"changed on the device", changed,
         "CHIP.INI was changed on the device after it was read for this save, so nothing was "
         "written. Press \"Save and reboot\" again to see the changes."},
        {"refused, put back", putBack,
         "Password wrong or needed!\n\nCHIP.INI was put back as it was. Nothing was changed "
         "on the device and it was not rebooted."},
        {"refused, not put back", notPutBack,
         "Password wrong or needed!\n\nThe previous CHIP.INI could not be put back: the device "
         "may take the new settings at its next start. Use \"Restore CHIP.INI ...\" before it "
         "is switched off."},
        {"change failed", failed, "Configuration change failed!"},
        {"no answer", silent, "Timout receiving answer!"},
        {"not read", notRead,
         "CHIP.INI could not be read from the device, so nothing was changed. Check the "
         "device's drive A, then try again."},
        {"no connection", noConnection, "Error opening FTP-connection!"},
        {"taken", Result(SaveOutcome::Taken), ""},
        {"not confirmed", Result(SaveOutcome::NotConfirmed), ""},
    };
    for (const auto& row : rows) {
        // Every row goes through one EXPECT_EQ, so the label in the trace is what tells a failing
        // row apart.
        SCOPED_TRACE(row.label);
        EXPECT_EQ(SaveFailureMessage(row.result), row.text);
    }

    // NetworkFailedChipIniKept is checked apart from the table because its text comes from
    // KeptChipIniMessage. That function's flag picks the ending: true adds a blank line and a
    // reboot question, false adds a single line break and the switch-off hint.
    SaveResult kept = Result(SaveOutcome::NetworkFailedChipIniKept);
    kept.network = NetworkConfigResult::Refused;
    const wxString keptText =
        "Password wrong or needed!\n\nThe network settings were not changed. The other "
        "settings were saved in CHIP.INI and take effect at the next reboot of the device.";
    EXPECT_EQ(KeptChipIniMessage(kept, true), keptText + "\n\nReboot the device now?");
    EXPECT_EQ(KeptChipIniMessage(kept, false),
              keptText + "\nSwitch the device off and on to reboot it.");
}

// Each RestoreOutcome is paired with a chipIni value, but only the two NotWritten rows vary it.
// There, ConnectionFailed gives the plain connection error and MayBeDamaged gives the warning not
// to switch the device off.
TEST(DeviceOptionsWords, EveryRestoreOutcomeHasItsMessage) {
    const struct {
        RestoreOutcome outcome;
        ChipIniSaveResult chipIni;
        const char* text;
    } rows[] = {
        {RestoreOutcome::Restored, ChipIniSaveResult::Saved,
         "CHIP.INI of optd was written back and read back unchanged.\n"
         "Reboot the device now so that it takes these settings?"},
        {RestoreOutcome::NoConnection, ChipIniSaveResult::Saved, "Error opening FTP-connection!"},
        {RestoreOutcome::NoCopy, ChipIniSaveResult::Saved,
         "There is no copy of CHIP.INI of optd on this computer.\n"
         "A copy is kept before every save."},
        {RestoreOutcome::CopyUnreadable, ChipIniSaveResult::Saved,
         "The copy /kept/CHIP_1.INI could not be read."},
        {RestoreOutcome::NotWritten, ChipIniSaveResult::ConnectionFailed,
         "Error opening FTP-connection!"},
        {RestoreOutcome::NotWritten, ChipIniSaveResult::MayBeDamaged,
         "Error saving chip.ini!\nThe previous CHIP.INI could not be put back: the device's "
         "CHIP.INI may be damaged. Do not switch the device off; restore CHIP.INI as soon as it "
         "can be reached again."},
        {RestoreOutcome::NotChosen, ChipIniSaveResult::Saved, ""},
    };
    for (const auto& row : rows) {
        // The trace shows the outcome name. The two NotWritten rows share that label, so their
        // failures are told apart by the expected text.
        SCOPED_TRACE(ToString(row.outcome));
        RestoreResult result;
        result.outcome = row.outcome;
        result.chipIni = row.chipIni;
        // One copy path and the device name "optd" serve every row. Only CopyUnreadable quotes the
        // path, while Restored and NoCopy name the device.
        result.copyPath = "/kept/CHIP_1.INI";
        EXPECT_EQ(RestoreMessage(result, "optd"), row.text);
    }
}

}  // namespace
