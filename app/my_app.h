// Application object: settings, language, catalogue, main window.
#pragma once

#include <wx/app.h>
#include <wx/config.h>
#include <wx/intl.h>

class MyApp : public wxApp {
public:
    bool OnInit() override;
    // --verbose (the library's own switch) also sends the session log to
    // standard error.
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    // Asks for the language, stores and returns the choice as "0" to "3".
    static wxString ChooseLanguage(wxConfigBase* config);

private:
    wxLocale locale_;
};

wxDECLARE_APP(MyApp);
