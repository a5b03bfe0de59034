// The command line's standard output, the same on every system.
//
// On Windows a program built for the window subsystem (varimesh.exe) has no
// console: started from cmd.exe or PowerShell its output goes nowhere unless
// it attaches to the console of the window that started it. And the C
// library's standard output is in text mode there, which turns every LF into
// CR LF: a CSV row that already ends in CR LF would end in CR CR LF. These
// calls do nothing on POSIX, where standard output is a plain byte stream.
#pragma once

#include <string>

namespace platform {

// Connects standard output and error to the console of the process that
// started this one (cmd.exe, PowerShell) where they lead nowhere yet; output
// redirected into a file or a pipe stays there. True when it attached.
bool AttachParentConsole();

// Puts standard output into binary mode: what the program writes is what
// the file or pipe receives.
void SetBinaryStdout();

// Writes UTF-8 text to standard output: to a console window as the
// characters (the console's code page is seldom UTF-8), to a file or a pipe as
// the UTF-8 bytes themselves.
void WriteStdout(const std::string& utf8);

}  // namespace platform
