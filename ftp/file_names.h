// Names of files on an FTP server: one rule for when two names are the same
// file.
//
// The devices' drives (SD card, USB storage, drive A) are FAT: a name is
// found whatever the case of its letters, and storing "boot.bin" writes into
// the "BOOT.BIN" that is there. Deciding by an exact compare whether a file
// exists, which one a drop replaces or what to delete or put back would miss
// that file, and then overwrite or delete it without keeping it. A
// workstation's own FTP server usually keeps case, so there the compare is
// exact.
#pragma once

#include <wx/string.h>

class FtpClient;

enum class NameCase {
    kExact,         // a server that keeps case (a workstation's)
    kIgnoredAscii,  // a device drive (FAT): A-Z and a-z are the same letter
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
