// `varimesh --list`: the search and the connection test without a window, for
// scripts and scheduled fleet checks. Runs on wxBase only, so it needs no
// display.
#pragma once

// True when the arguments ask for the command line instead of the window.
bool IsCommandLineRun(int argc, char** argv);

// Runs the command line and returns the process's exit code: 0 when at least
// one device was found, 2 when none was, 1 on an error (reason on stderr).
// `opensWindow` is false for the console program of the Windows build
// (varimesh-cli.exe), which has no window to open without options.
int RunCommandLine(int argc, char** argv, bool opensWindow = true);
