// Closing a progress dialog with a timer ticking (see the header).
#include "ui/progress_dialog.h"

#include <wx/timer.h>

namespace {

// Often enough that a missed end of the dialog's thread costs no visible
// time, rarely enough to cost nothing.
constexpr int kTickMs = 50;

// Its ticks only have to arrive as messages; there is nothing to do on them.
class Ticker : public wxTimer {
public:
    void Notify() override {}
};

}  // namespace

void CloseProgressDialog(wxProgressDialog* dialog) {
    if (dialog == nullptr) return;
    Ticker ticker;
    ticker.Start(kTickMs);
    delete dialog;
}
