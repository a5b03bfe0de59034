// How long protocol operations report progress without knowing about dialogs
// or words: they hand over numbers, the sink makes the text.
#pragma once

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // The connection test: `tested` of `count` devices are done, and the bar
    // moves to value. The window shows "Testing connections ... (k of n)".
    virtual void DevicesTested(int value, unsigned tested, unsigned count) = 0;
    // Asked often while work waits, between updates: a dialog uses it to keep
    // painting and to see its Cancel button. True once the user cancelled.
    virtual bool CancelRequested() { return false; }
};
