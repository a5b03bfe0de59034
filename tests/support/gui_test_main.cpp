// Entry point of the GUI test binaries: GoogleTest inside a running wxApp.
//
// Linked as an object of its own into every GUI test binary that has no
// start of its own (the start-up test brings one). It is no weak definition in
// the support library: on Windows the linker then takes the console binaries'
// main from test_support instead, which starts no application object, and the
// first window stops the process with a page fault.
#include "tests/support/gui_support.h"

#include <wx/app.h>
#include <wx/init.h>

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void GTestAssertHandler(const wxString& file, int line, const wxString& func,
                        const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wx assertion " << cond << " in " << func << ": " << msg;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    wxSetAssertHandler(GTestAssertHandler);
    int result = 0;
    {
        // Outside wxTEST_DIALOG any dialog is a failure, never a hang.
        NoDialogExpected guard;
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
