// Bytes, speed and time left of a transfer in its progress dialog.
#include "files/transfer_progress.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/progdlg.h>

#include <algorithm>

namespace {

// Before this much time has passed a speed says nothing yet.
constexpr long kFirstSpeedMs = 200;
// Work that is over sooner never shows the dialog; later the user sees it
// long before wondering whether anything happens.
constexpr long kShowAfterMs = 300;
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;

wxString Bytes(std::uint64_t bytes) {
    return wxFileName::GetHumanReadableSize(wxULongLong(bytes), "0 B", 1, wxSIZE_CONV_IEC);
}

wxString Duration(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    if (whole >= kSecondsPerHour) {
        return wxString::Format("%ld:%02ld:%02ld", whole / kSecondsPerHour,
                                whole % kSecondsPerHour / kSecondsPerMinute,
                                whole % kSecondsPerMinute);
    }
    return wxString::Format("%ld:%02ld", whole / kSecondsPerMinute, whole % kSecondsPerMinute);
}

}  // namespace

TransferProgress::TransferProgress(wxWindow* parent, const wxString& title,
                                   const wxString& message, int maximum, int style)
    : parent_(parent), title_(title), message_(message), maximum_(maximum), style_(style) {}

TransferProgress::~TransferProgress() = default;

void TransferProgress::RestartDelay() { sinceStart_.Start(); }

wxGenericProgressDialog* TransferProgress::Shown() {
    if (!dialog_ && sinceStart_.Time() >= kShowAfterMs)
        dialog_ = std::make_unique<wxGenericProgressDialog>(title_, message_, maximum_, parent_, style_);
    return dialog_.get();
}

bool TransferProgress::Say(int value, const wxString& message) {
    message_ = message;
    if (wxGenericProgressDialog* dialog = Shown()) dialog->Update(value, message);
    return !Cancelled();
}

bool TransferProgress::Pulse(const wxString& message) {
    message_ = message;
    if (wxGenericProgressDialog* dialog = Shown()) dialog->Pulse(message);
    return !Cancelled();
}

void TransferProgress::Finish(const wxString& message) {
    if (dialog_) dialog_->Update(maximum_, message);
}

void TransferProgress::Start(const wxString& heading, long long total) {
    heading_ = heading;
    total_ = total;
    watch_.Start();
    Update(0);
}

wxString TransferProgress::Describe(std::uint64_t done, long long total, double bytesPerSecond) {
    const bool knowsSpeed = bytesPerSecond > 0;
    const wxString speed = knowsSpeed ? Bytes(static_cast<std::uint64_t>(bytesPerSecond)) : wxString();
    if (total < 0) {
        // TRANSLATORS: bytes done, then the speed per second: "3.2 MiB, 1.1 MiB/s"
        return knowsSpeed ? wxString::Format(_("%s, %s/s"), Bytes(done), speed) : Bytes(done);
    }
    const std::uint64_t whole = static_cast<std::uint64_t>(total);
    if (!knowsSpeed) {
        // TRANSLATORS: "3.2 MiB of 8.0 MiB"
        return wxString::Format(_("%s of %s"), Bytes(done), Bytes(whole));
    }
    const double left = done >= whole ? 0 : static_cast<double>(whole - done) / bytesPerSecond;
    // TRANSLATORS: bytes done, the total, the speed per second and the time
    // left as minutes:seconds: "3.2 MiB of 8.0 MiB, 1.1 MiB/s, 0:05 left"
    return wxString::Format(_("%s of %s, %s/s, %s left"), Bytes(done), Bytes(whole), speed,
                            Duration(left));
}

void TransferProgress::Update(std::uint64_t done) {
    const long ms = watch_.Time();
    const double rate = ms >= kFirstSpeedMs ? static_cast<double>(done) * 1000.0 / ms : 0;
    message_ = heading_ + "\n" + Describe(done, total_, rate);
    wxGenericProgressDialog* dialog = Shown();
    if (dialog == nullptr) return;
    if (total_ > 0) {
        const double part = std::min(1.0, static_cast<double>(done) / static_cast<double>(total_));
        // The bar's end would close a dialog that hides itself when done.
        dialog->Update(static_cast<int>(part * (maximum_ - 1)), message_);
    } else {
        dialog->Pulse(message_);
    }
}

bool TransferProgress::Cancelled() const { return dialog_ && dialog_->WasCancelled(); }

TransferHooks TransferProgress::Hooks() {
    TransferHooks hooks;
    hooks.update = [this](std::uint64_t done) { Update(done); };
    hooks.cancelled = [this] { return Cancelled(); };
    return hooks;
}
