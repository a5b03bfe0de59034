// Program entry: the window, or the command line when its options are given.
#include "app/my_app.h"
#include "report/command_line.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    if (IsCommandLineRun(argc, argv)) return RunCommandLine(argc, argv);
    return wxEntry(argc, argv);
}
