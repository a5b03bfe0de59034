// How long protocol operations report progress without knowing about dialogs
// or words: they hand over numbers, the sink makes the text.
#pragma once

// The steps of the CHIP.INI workflows (save and reboot, restore), in the order
// the save takes them.
enum class ChipIniStep {
    Reading,               // the device's file, read for the save
    Saving,                // the edited file written and read back
    SendingNetworkConfig,  // command 5
    PuttingBack,           // the previous file, after command 5 failed
    Restoring,             // a kept copy written and read back
};

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // The connection test: `tested` of `count` devices are done, and the bar
    // moves to value. The window shows "Testing connections ... (k of n)".
    virtual void DevicesTested(int value, unsigned tested, unsigned count) = 0;
    // Asked often while work waits, between updates: a dialog uses it to keep
    // painting and to see its Cancel button. True once the user cancelled.
    virtual bool CancelRequested() { return false; }
    // A CHIP.INI workflow starts a step.
    virtual void ChipIniStepStarted(ChipIniStep) {}
};
