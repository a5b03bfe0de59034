// The diagnostics zip: gathered into memory, then written in one piece.
#include "report/diagnostics.h"

#include "core/session_log.h"
#include "platform/local_addresses.h"
#include "settings/version.h"

#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/utils.h>
#include <wx/version.h>
#include <wx/zipstrm.h>

#include <cstring>

// The entry names also tell the tests and the reader of the zip where each part is.
const char kDiagnosticsSettingsEntry[] = "settings.ini";
const char kDiagnosticsReportEntry[] = "report.json";
const char kDiagnosticsNetworkEntry[] = "network.txt";
const char kDiagnosticsVersionEntry[] = "version.txt";

namespace {

// A settings file bigger than this is not ours (it is a few KiB).
constexpr wxFileOffset kSettingsMaxBytes = 1024 * 1024;
// The log files are capped by the log itself; this bounds a stranger's.
constexpr wxFileOffset kLogFileMaxRead = 4 * static_cast<wxFileOffset>(kLogFileMaxBytes);

std::string Dotted(std::uint32_t networkOrder) {
    const auto* b = reinterpret_cast<const unsigned char*>(&networkOrder);
    return std::to_string(b[0]) + '.' + std::to_string(b[1]) + '.' + std::to_string(b[2]) + '.' +
           std::to_string(b[3]);
}

// The whole file, or false (also when it is longer than `maxBytes`).
bool ReadFile(const wxString& path, wxFileOffset maxBytes, std::string* bytes) {
    // wxLogNull silences the library's error messages while `quiet` lives.
    wxLogNull quiet;  // a missing file is told by what is left out
    wxFFile file;
    if (!file.Open(path, "rb")) return false;
    const wxFileOffset length = file.Length();
    // A negative length means the size could not be read; a longer file is refused whole rather
    // than cut.
    if (length < 0 || length > maxBytes) return false;
    bytes->resize(static_cast<std::size_t>(length));
    // An empty file counts as read without a Read call.
    return length == 0 || file.Read(&(*bytes)[0], bytes->size()) == bytes->size();
}

bool AddEntry(wxZipOutputStream& zip, const wxString& name, const std::string& bytes) {
    // Each entry carries the time it was added.
    if (!zip.PutNextEntry(name, wxDateTime::Now())) return false;
    if (!bytes.empty()) zip.Write(bytes.data(), bytes.size());
    // IsOk reports a failed write as well as a failed header.
    return zip.IsOk();
}

}  // namespace

std::string SettingsWithoutSecrets(const wxString& settingsPath) {
    std::string bytes;
    if (!ReadFile(settingsPath, kSettingsMaxBytes, &bytes)) return "";
    // The file is UTF-8 (wxFileConfig's own); anything else is read byte by byte.
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8; Latin-1 then maps each
    // byte to one character.
    if (text.empty() && !bytes.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return std::string(MaskPasswordValues(text).utf8_str().data());
}

std::string NetworkDescription() {
    const std::vector<platform::IPv4Route> routes = platform::IPv4Routes();
    std::string text = "Adapters (address/netmask, gateways from the routes)\n";
    const std::vector<platform::AdapterAddress> adapters = platform::AllAdapterAddresses();
    if (adapters.empty()) text += "  none found\n";
    for (const platform::AdapterAddress& adapter : adapters) {
        text += "  " + adapter.name + "  " + Dotted(adapter.address) + "/" +
                Dotted(adapter.netmask) + (adapter.up ? "  up" : "  down") +
                (adapter.wireless ? "  wireless" : "");
        // An adapter's gateways are those of its routes with a nonzero gateway; zero stands for a
        // direct route.
        for (const platform::IPv4Route& route : routes) {
            if (route.adapter == adapter.name && route.gateway != 0)
                text += "  gateway " + Dotted(route.gateway);
        }
        text += "\n";
    }
    text += "\nRoutes (destination/netmask via gateway on adapter, metric)\n";
    if (routes.empty()) text += "  none found\n";
    for (const platform::IPv4Route& route : routes) {
        text += "  " + Dotted(route.destination) + "/" + Dotted(route.netmask) + " via " +
                (route.gateway == 0 ? std::string("direct") : Dotted(route.gateway)) + " on " +
                route.adapter + " metric " + std::to_string(route.metric) + "\n";
    }
    return text;
}

std::string VersionDescription() {
    std::string text = std::string("Varimesh ") + VARIMESH_VERSION + "\n";
    text += std::string(wxString(wxVERSION_STRING).utf8_str().data()) + "\n";
    text += std::string("Platform: ") + wxGetOsDescription().utf8_str().data() + "\n";
    // The local time with its offset, so support can line it up with the log's times.
    text += std::string("Saved: ") +
            wxDateTime::Now().Format("%Y-%m-%dT%H:%M:%S%z").utf8_str().data() + "\n";
    return text;
}

ReportWriteResult WriteDiagnostics(const wxString& path, const wxString& settingsPath,
                                   DeviceSet& registry) {
    // The zip is built in memory first, so a failure halfway leaves no partial file at `path`.
    wxMemoryOutputStream memory;
    bool ok = true;
    {
        wxZipOutputStream zip(memory);
        const std::vector<wxString> logFiles = session_log::FilePaths();
        // A log file that is gone, unreadable or over the cap is left out without failing the zip.
        for (const wxString& logFile : logFiles) {
            std::string bytes;
            if (ReadFile(logFile, kLogFileMaxRead, &bytes))
                ok = ok && AddEntry(zip, wxFileName(logFile).GetFullName(), bytes);
        }
        // Without log files the records kept in memory stand in, under the log file's own name.
        if (logFiles.empty()) {
            std::string lines;
            for (const LogRecord& record : session_log::RecordsSince(0))
                lines += FormatLogRecord(record) + "\n";
            ok = ok && AddEntry(zip, "varimesh.log", lines);
        }
        // Once `ok` is false the && skips every later entry.
        ok = ok && AddEntry(zip, kDiagnosticsSettingsEntry, SettingsWithoutSecrets(settingsPath));
        ok = ok && AddEntry(zip, kDiagnosticsReportEntry,
                            BuildReportJson(RegistrySnapshot(registry), MakeReportHeader()));
        ok = ok && AddEntry(zip, kDiagnosticsNetworkEntry, NetworkDescription());
        ok = ok && AddEntry(zip, kDiagnosticsVersionEntry, VersionDescription());
        // Close comes first so it always runs and finishes the archive, even after an earlier
        // failure.
        ok = zip.Close() && ok;
    }
    if (!ok) return ReportWriteResult::CannotWrite;
    // The zip has been closed and destroyed by now, so the memory holds the whole archive.
    const wxStreamBuffer* buffer = memory.GetOutputStreamBuffer();
    const std::string bytes(static_cast<const char*>(buffer->GetBufferStart()),
                            static_cast<std::size_t>(memory.GetLength()));
    // The file is written complete or not at all; its result is the caller's.
    return WriteReportFile(path, bytes);
}
