// How long protocol operations report progress without knowing about dialogs.
#pragma once

#include <wx/string.h>

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // Moves the bar to value and shows message (already translated).
    virtual void Update(int value, const wxString& message) = 0;
    // Asked often while work waits, between updates: a dialog uses it to keep
    // painting and to see its Cancel button. True once the user cancelled.
    virtual bool CancelRequested() { return false; }
};
