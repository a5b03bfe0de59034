// Command line: search, connection test and the report's data on stdout.
#include "report/command_line.h"

#include "core/device_info.h"
#include "core/progress.h"
#include "core/session_log.h"
#include "ftp/device_ftp_session.h"
#include "platform/console.h"
#include "platform/net.h"
#include "platform/user_data.h"
#include "report/service_report.h"
#include "search/device_search.h"
#include "session/connection_check.h"
#include "settings/device_credentials.h"
#include "settings/settings.h"
#include "settings/version.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/fileconf.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The exit codes of the help text; --help and --version end with kExitFound as well.
constexpr int kExitFound = 0;
constexpr int kExitError = 1;
constexpr int kExitNoneFound = 2;

// The options that turn a run into a command-line run; --verbose is not among them, so it alone
// does not.
const char* const kOwnOptions[] = {"--list",    "--json", "--csv", "--csv-separator", "--no-test",
                                   "--address", "--help", "-h",    "--version"};

// The command line has no window and no event loop of its own.
class CommandLineApp : public wxAppConsole {};

// Progress of a long connection test on stderr, so stdout holds only the data
// (in English, like the rest of the command line).
class StderrProgress : public ProgressSink {
public:
    // `value` is the share in per cent, padded to three places, e.g. "[ 42%] Testing connections
    // ... (5 of 12)".
    void DevicesTested(int value, unsigned tested, unsigned count) override {
        std::fprintf(stderr, "[%3d%%] Testing connections ... (%u of %u)\n", value, tested,
                     count);
    }
};

// Every line of the report's data goes through here to stdout, which RunCommandLine has put into
// binary mode.
void Print(const std::string& text) { platform::WriteStdout(text); }

// Why a search failed, and what to do about it.
const char* SearchFailureText(SearchResult result) {
    // Each failure gets its own reason and remedy; SearchResult::Done is no failure and falls
    // through to the general text below.
    switch (result) {
    case SearchResult::NoSocket: return "could not open a UDP socket for the search";
    case SearchResult::NoNonBlockingMode: return "could not set up the search socket";
    // The search needs UDP port 8003 for itself, so a second search on this computer makes the
    // bind fail.
    case SearchResult::BindFailed:
        return "UDP port 8003 is held by another program (another Varimesh?); close it and "
               "try again";
    case SearchResult::ReceiveFailed: return "reading the answers failed";
    case SearchResult::NoAdapter:
        return "no network adapter is up; connect the cable to the devices' network, or give "
               "the devices' addresses with --address";
    case SearchResult::SendFailed:
        return "the search request could not be sent on any adapter or to any address";
    case SearchResult::Done: break;
    }
    // Reached for Done and for any value the switch does not name.
    return "the search failed";
}

// The help text and the parser's rules come from the same table, so an option added here is both
// parsed and described.
void DescribeOptions(wxCmdLineParser& parser, bool opensWindow) {
    // Static because the parser keeps the pointer; the wxCMD_LINE_NONE entry ends the table, as
    // wxCmdLineParser needs.
    static const wxCmdLineEntryDesc entries[] = {
        {wxCMD_LINE_SWITCH, nullptr, "list", "search the network, test every device and list them",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "json", "with --list: print the report's data as JSON",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "csv", "with --list: print the report's data as CSV",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_OPTION, nullptr, "csv-separator",
         "with --csv: separate the fields by , ; or tab (default: the settings' choice, else ; "
         "for German and French, , otherwise)",
         wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_SWITCH, nullptr, "no-test", "with --list: stop after the search",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_OPTION, nullptr, "address",
         "with --list: also search at this address or subnet (10.4.0.20, 10.4.0.0/24); may be "
         "given more than once",
         wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE},
        {wxCMD_LINE_SWITCH, nullptr, "verbose",
         "write the session log (every FTP command and reply, shell line and result) to "
         "standard error",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and end", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, "h", "help", "print this help and end", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    // The logo tells the exit codes; the sentence about the window appears only in a build that
    // opens one.
    parser.SetDesc(entries);
    parser.SetLogo(wxString::Format(
        "Varimesh %s: finds and tests Varimesh-devices.%s\n"
        "Exit code: 0 at least one device found, 2 none found, 1 error.",
        VARIMESH_VERSION, opensWindow ? " Without options it opens the window." : ""));
}

// The separator --csv-separator names: ',' ';' or a tab (given as "tab", "\t"
// or the character itself); 0 for anything else.
char ParseCsvSeparator(const wxString& text) {
    // Both characters come back as themselves, so "," gives ',' and ";" gives ';'.
    if (text == "," || text == ";") return static_cast<char>(text[0].GetValue());
    // "\\t" is the backslash and t typed in a shell; "tab" matches in any case, so "TAB" works
    // too.
    if (text == "\t" || text == "\\t" || text.IsSameAs("tab", false)) return '\t';
    return 0;
}

// Returns the exit code instead of ending the process, so the caller can still close the sockets
// and the log.
int RunList(Workbench& bench, bool test, bool json, bool csv, char separator) {
    // A failed search ends with kExitError before any test; an empty but successful search goes on
    // and ends with kExitNoneFound.
    const SearchResult search = SearchDevices(bench);
    if (search != SearchResult::Done) {
        std::fprintf(stderr, "varimesh: %s.\n", SearchFailureText(search));
        return kExitError;
    }
    // With --no-test, or when nothing answered, the test is skipped and the report shows its
    // fields as not tested.
    if (test && !bench.devices.IsEmpty()) {
        StderrProgress progress;
        TestAllDevices(bench.devices, bench.logIns, 0, &progress);
    }
    // The report is built from a copy of the registry, so every format and every note below reads
    // the same list.
    const std::vector<DeviceInfo> list = RegistrySnapshot(bench.devices);
    if (json) {
        Print(BuildReportJson(list, MakeReportHeader(), test));
    } else if (csv) {
        Print(BuildReportCsv(list, test, true, separator));
    } else {
        Print(BuildReportTable(list, test));
    }
    // The data is flushed before the notes go to stderr, so on a shared terminal it is not cut
    // into by them.
    std::fflush(stdout);
    // Grey rows with a reason, and what to do about them.
    for (const DeviceInfo& device : list) {
        // Only devices the search found outside every subnet of this computer get this note.
        if (!device.outsideLocalNetworks) continue;
        std::fprintf(stderr,
                     "varimesh: %s (%s) is outside this computer's networks (%s); give it an "
                     "address in one of them: \"Give it an address in my network ...\" in the "
                     "window's device list.\n",
                     static_cast<const char*>(device.name.utf8_str()),
                     static_cast<const char*>(device.ipAddress.utf8_str()),
                     static_cast<const char*>(device.localNetworks.utf8_str()));
    }
    for (const DeviceInfo& device : list) {
        // addressSharedWith counts the other devices with the same address; zero means the address
        // is this device's alone.
        if (device.addressSharedWith == 0) continue;
        std::fprintf(stderr,
                     "varimesh: %s (%s, serial %s) shares its address with %u other devices and "
                     "was not tested; give each its own address (\"Give it an address in my "
                     "network ...\" in the window's device list).\n",
                     static_cast<const char*>(device.name.utf8_str()),
                     static_cast<const char*>(device.ipAddress.utf8_str()),
                     static_cast<const char*>(device.serialText.utf8_str()),
                     device.addressSharedWith);
    }
    // A run that finds nothing still prints the report's headings and only then says so on stderr.
    if (list.empty()) {
        std::fprintf(stderr,
                     "varimesh: no device answered the search. Check the cable and that "
                     "incoming UDP port 8003 is not blocked by a firewall.\n");
        return kExitNoneFound;
    }
    return kExitFound;
}

}  // namespace

// Checks only whether one of the listed options appears, not whether the line is valid;
// RunCommandLine's parser judges that.
bool IsCommandLineRun(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : kOwnOptions) {
            const std::size_t length = std::strlen(option);
            // The option must end there or go on with '=': "--csv-separator=;" matches
            // "--csv-separator", but not "--csv", whose next character would be '-'.
            if (std::strncmp(argv[i], option, length) == 0 &&
                (argv[i][length] == '\0' || argv[i][length] == '=')) {
                return true;
            }
        }
    }
    return false;
}

// The steps run in order: library start, parsing and checks, settings, log, sockets, search and
// report, then cleanup.
int RunCommandLine(int argc, char** argv, bool opensWindow) {
    // The CSV rows end in CR LF themselves; the JSON is UTF-8 as it is.
    platform::SetBinaryStdout();
    // The console app must be set before wxInitializer, which starts the library around the
    // instance it finds set.
    wxApp::SetInstance(new CommandLineApp);
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) {
        std::fprintf(stderr, "varimesh: the program library could not start.\n");
        return kExitError;
    }
    wxCmdLineParser parser(argc, argv);
    DescribeOptions(parser, opensWindow);
    // With true, the parser prints the usage itself for --help and the reason for a bad option.
    switch (parser.Parse(true)) {
    // Help was asked for and printed, so the run counts as a success.
    case -1: return kExitFound;  // --help was given and printed
    case 0: break;
    default: return kExitError;  // the parser said what was wrong
    }
    if (parser.Found("version")) {
        std::printf("Varimesh %s\n", VARIMESH_VERSION);
        return kExitFound;
    }
    const bool json = parser.Found("json");
    const bool csv = parser.Found("csv");
    // Some option of the command line was given without --list; the window build names the options
    // that go with it.
    if (!parser.Found("list")) {
        std::fprintf(stderr, opensWindow
                                 ? "varimesh: --json, --csv, --csv-separator and --no-test go "
                                   "with --list.\n"
                                 : "varimesh: give --list (--help lists the options).\n");
        return kExitError;
    }
    // Both formats at once cannot share stdout, so the run stops before any search.
    if (json && csv) {
        std::fprintf(stderr, "varimesh: choose one of --json and --csv.\n");
        return kExitError;
    }
    wxString separatorText;
    // Found fills separatorText with the option's value when it was given.
    const bool separatorGiven = parser.Found("csv-separator", &separatorText);
    if (separatorGiven && !csv) {
        std::fprintf(stderr, "varimesh: --csv-separator goes with --csv.\n");
        return kExitError;
    }
    // A separator the parser cannot name, such as "|", ends the run before the settings are
    // opened.
    if (separatorGiven && ParseCsvSeparator(separatorText) == 0) {
        std::fprintf(stderr,
                     "varimesh: \"%s\" is no CSV separator (give --csv-separator \",\", \";\" "
                     "or tab).\n",
                     static_cast<const char*>(separatorText.utf8_str()));
        return kExitError;
    }
    // The same device credentials and search addresses as the window uses.
    std::unique_ptr<wxFileConfig> config(Settings::Open());
    // The settings' separator, or the one of the user's language, unless the
    // command line names one.
    const char separator = separatorGiven ? ParseCsvSeparator(separatorText)
                                          : Settings::EffectiveCsvSeparator(*config);
    // The command line's own: no window shares it.
    Workbench bench;
    // The run goes on after this warning, with whatever log-in the credentials hold.
    if (Settings::LoadDeviceCredentials(*config, bench) ==
        Settings::PasswordPlace::StoreUnreachable)
        std::fprintf(stderr,
                     "varimesh: the device passwords are kept in the desktop's secret store, "
                     "which this session cannot reach; the factory log-in is used. Run it in "
                     "the desktop session, or unlock the keyring.\n");
    // The settings' search addresses come first; each --address below is added after them.
    Settings::LoadSearchAddresses(*config, bench);
    // The number of parallel tests and the FTP transfer mode are set process-wide before the test
    // reads them.
    SetParallelDeviceTests(Settings::ParallelDeviceTests(*config));
    SetPreferredFtpTransferMode(Settings::ActiveFtp(*config) ? FtpTransferMode::kActive
                                                             : FtpTransferMode::kPassive);
    // --address may come several times, so every parsed argument is looked at, not only the first.
    for (const wxCmdLineArg& arg : parser.GetArguments()) {
        if (arg.GetKind() != wxCMD_LINE_OPTION || arg.GetLongName() != "address") continue;
        const wxString address = arg.GetStrVal();
        // One unusable address ends the whole run with kExitError, before the search starts.
        if (ParseSearchAddress(address, nullptr) != SearchAddressCheck::Usable) {
            std::fprintf(stderr,
                         "varimesh: \"%s\" is no usable address or subnet (give 10.4.0.20 or "
                         "10.4.0.0/24).\n",
                         static_cast<const char*>(address.utf8_str()));
            return kExitError;
        }
        bench.searchAddresses.Add(address);
    }
    // The same log as the window keeps; stdout stays the report's alone.
    session_log::OpenFile(platform::UserDataDirectory());
    // --verbose only mirrors the log to stderr; the log file is written either way.
    session_log::SetStandardError(parser.Found("verbose"));
    session_log::WriteStart(wxString::Format("Varimesh %s command line starts", VARIMESH_VERSION));
    // The sockets are started only around RunList and cleaned up after it, whatever code it
    // returns.
    platform::StartSockets();
    const int code = RunList(bench, !parser.Found("no-test"), json, csv, separator);
    platform::CleanupSockets();
    session_log::CloseFile();
    // Clears any global config pointer before `config` is destroyed on return, so none is left
    // pointing at a deleted object.
    wxConfigBase::Set(nullptr);
    return code;
}
