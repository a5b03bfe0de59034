// varimesh-cli.exe: the command line of the Windows build as a console
// program. cmd.exe and PowerShell wait for it and pass on its exit code, and
// a script can redirect its output, which a window program cannot offer
// there. The same options and exit codes as `varimesh.exe --list`; it links
// the console library only (wxBase and wxNet), so it starts without a window.
#include "report/command_line.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "varimesh-cli: give --list (--help lists the options).\n");
        return 1;
    }
    return RunCommandLine(argc, argv, false);
}
