// One network operation at a time, per page or control. Socket waits run the
// event loop: a second click, an idle hook or a queued event can ask for an
// operation while the first one waits, and running it there would work on
// sockets, dialogs and records the first one still holds. An operation enters
// the gate for its whole length; a request that finds it taken is left out
// (or noted, to be run once the first has ended). The operation is also
// counted as a NetworkOperation, so closing the window waits for it.
#pragma once

#include "core/network_operation.h"

#include <optional>

class OperationGate {
public:
    bool Busy() const { return busy_; }

private:
    friend class GatedOperation;
    bool busy_ = false;
};

class GatedOperation {
public:
    explicit GatedOperation(OperationGate& gate) : gate_(gate), entered_(!gate.busy_) {
        if (!entered_) return;
        gate_.busy_ = true;
        counted_.emplace();
    }
    ~GatedOperation() {
        if (entered_) gate_.busy_ = false;
    }
    GatedOperation(const GatedOperation&) = delete;
    GatedOperation& operator=(const GatedOperation&) = delete;

    // False: another operation holds the gate; do nothing now.
    bool Entered() const { return entered_; }

private:
    OperationGate& gate_;
    const bool entered_;
    std::optional<NetworkOperation> counted_;
};
