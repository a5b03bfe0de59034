// Temporary folders of a test's own, on Linux and under Wine alike.
#pragma once

#include <wx/filename.h>

#include <cstdlib>
#include <string>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

// A new empty folder named `prefix` plus a unique tail in the system's
// temporary folder; "" when none could be made.
inline std::string MakeTempFolder(const std::string& prefix) {
    std::string pattern = wxFileName::GetTempDir().ToStdString() + "/" + prefix + "-XXXXXX";
#ifdef _WIN32
    if (_mktemp(&pattern[0]) == nullptr || _mkdir(pattern.c_str()) != 0) return "";
#else
    if (mkdtemp(&pattern[0]) == nullptr) return "";
#endif
    return pattern;
}

// The program's folder for user data (CHIP.INI copies, kept files) in a
// temporary folder of the test's own while this lives, so what the test
// looks for there is its own. Under Wine the data folder is the prefix's,
// fresh for every run, and stays as it is.
class ScopedDataFolder {
public:
    explicit ScopedDataFolder(const std::string& prefix = "varimesh-data") {
#ifndef _WIN32
        path_ = MakeTempFolder(prefix);
        if (!path_.empty()) setenv("XDG_DATA_HOME", path_.c_str(), 1);
#else
        (void)prefix;
#endif
    }
    ~ScopedDataFolder() {
#ifndef _WIN32
        unsetenv("XDG_DATA_HOME");
        if (!path_.empty()) wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE);
#endif
    }
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

private:
    std::string path_;
};
