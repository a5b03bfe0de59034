// Shared start-up of every fuzz target: wxBase initialised once for the whole
// run (strings, conversions, streams and wxFileConfig need it), and a log
// target that counts what the library logs instead of printing it.
#include "fuzz/wx_fuzz_init.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

namespace {

std::size_t logged = 0;

class CountingLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
        // The first few are shown: they say what the input did.
        if (logged++ < 5) std::fprintf(stderr, "logged: %s\n", message.utf8_str().data());
    }
};

}  // namespace

std::size_t LibraryLogCount() { return logged; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Lives as long as the process; the fuzzer never returns to tear it down.
    static wxInitializer* initializer = new wxInitializer(*argc, *argv);
    if (!initializer->IsOk()) return 1;
    delete wxLog::SetActiveTarget(new CountingLog);
    return 0;
}
