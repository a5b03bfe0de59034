// Program entry: the window, or the command line when its options are given.
#include "app/my_app.h"
#include "platform/console.h"
#include "report/command_line.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    if (IsCommandLineRun(argc, argv)) {
        // varimesh.exe is a window program on Windows: started from cmd.exe
        // it prints into that console only once attached to it.
        platform::AttachParentConsole();
        return RunCommandLine(argc, argv);
    }
    return wxEntry(argc, argv);
}
