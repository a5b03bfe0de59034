// Names of files on an FTP server: one rule for when two names are the same
// file.
//
// The devices' drives (SD card, USB storage, drive A) are FAT: a name is
// found whatever the case of its letters, and storing "boot.bin" writes into
// the "BOOT.BIN" that is there. Deciding by an exact compare whether a file
// exists, which one a drop replaces or what to delete or put back would miss
// that file, and then overwrite or delete it without keeping it. A
// workstation's own FTP server on Linux keeps case, so there the compare is
// exact; one on Windows (IIS, FileZilla Server) finds names whatever their
// case like FAT, which its SYST answer or a probe (ProbeNameCase) shows.
#pragma once

#include <wx/string.h>

class FtpClient;
enum class FtpFailure;

enum class NameCase {
    kExact,         // a server that keeps case (a workstation's on Linux)
    kIgnoredAscii,  // a device drive (FAT), a server on Windows: A-Z and a-z
                    // are the same letter
};

// Only ASCII letters fold, whatever the locale: FAT's own rule for short
// names, and what the devices do.
bool SameFileName(const wxString& a, const wxString& b, NameCase nameCase);

// Looks for `name` in the connection's directory. True when a file or
// directory of that name is there; `listed` (may be null) then holds the
// name as the server lists it ("BOOT.BIN" for "boot.bin" on a FAT drive).
// False also when the listing failed: check ftp.IsUsable() before taking
// that as "not there".
bool FindRemoteFile(FtpClient& ftp, const wxString& name, NameCase nameCase, wxString* listed);

// A name Windows will not give a file: its device names (CON, PRN, AUX, NUL,
// COM0-9, LPT0-9 and COM/LPT with a superscript 1-3), with any extension and
// in any case ("nul.txt", "Com1.tar.gz"), and a name that ends in a dot or
// blank (Windows drops them, so "A." would be another file than the one
// written). Such a file, written here, cannot be opened or deleted there.
bool IsNameWindowsRefuses(const wxString& name);

// A remote path as the server finds it: "." and empty parts left out, ".."
// taking away the part before it; where case does not count (a FAT drive, a
// Windows server) letters folded and the dots and blanks that end a part
// dropped ("/d:/Data./x" is "/D:/DATA/X"). Two paths that resolve alike
// name one folder.
wxString ResolvedFtpPath(const wxString& path, NameCase nameCase);

// Whether the server in the connection's directory `folder` finds `name`
// although only an entry that differs in case is listed (`directory`: that
// entry is a folder). A server that finds it ignores case (IIS, FileZilla
// Server, any server on Windows); kExact only when it said plainly that
// there is no such file; kIgnoredAscii also when it gave no clear answer,
// so a file is never overwritten unasked. The connection is left in
// `folder` (or unusable, and then `failure` says why).
NameCase ProbeNameCase(FtpClient& ftp, const wxString& folder, const wxString& name,
                       bool directory, FtpFailure* failure);
// The answer to SYST names Windows: the server's names ignore case.
bool SystemIgnoresCase(const wxString& system);
