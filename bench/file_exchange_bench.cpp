// Transfer speed and large listings through the Drag and Drop page's file
// tree, each beside curl against the same simulated FTP server in the same run.
//
// The tree waits 400 ms before every FTP log-in (the devices' server needs
// it after the probe); those pauses are counted separately and left out of
// the ratios, which compare what the program itself costs with curl.
#include "app/my_frame.h"
#include "bench/bench.h"
#include "core/device_info.h"
#include "files/dnd_file.h"
#include "files/ftp_tree_ctrl.h"
#include "pages/page_devices.h"
#include "pages/page_dnd.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <wx/filedlg.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

constexpr std::size_t kTransferBytes = 64u << 20;
constexpr char kDownloadName[] = "BIG64.BIN";   // laid out by the scenario
constexpr char kUploadDirectory[] = "/d:/IN";   // empty directory of the scenario
constexpr char kUploadName[] = "UP64.BIN";
constexpr char kCurlUploadName[] = "CURL64.BIN";
constexpr char kListingDirectory[] = "LIST5000";
constexpr int kListingEntries = 5000;
// One entry in ten is a directory, one in three has a name that is not 8.3.
constexpr int kDirectoryEvery = 10;
constexpr int kLongNameEvery = 3;
constexpr double kTransferTarget = 0.9;
constexpr int kFileDialogMs = 5000;
constexpr double kListingTarget = 1.5;

struct Setup {
    MyFrame* frame = nullptr;
    FTPTreeCtrl* tree = nullptr;
    std::string device;  // simulator name
    std::string ip;
    std::string folder;  // local files
};

std::string DeviceDisk(const Setup& setup, const std::string& path) {
    return vmlan::StateDir() + "/fs/" + setup.device + "/" + path;
}

std::string FtpUrl(const Setup& setup, const std::string& path) {
    return "ftp://" + std::string(ftpUser.utf8_str()) + ":" + std::string(ftpPassword.utf8_str()) +
           "@" + setup.ip + path;
}

long long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The simulator's {"size": N} pattern: byte i is i modulo 256.
bool WritePattern(const std::string& path, std::size_t size) {
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i % 256);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t done = 0; done < size; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
    return out.good();
}

bool HoldsPattern(const std::string& path, std::size_t size) {
    if (FileSize(path) != static_cast<long long>(size)) return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::size_t offset = 0;
    while (offset < size) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0) return false;
        for (std::size_t i = 0; i < got; ++i) {
            if (block[i] != static_cast<char>((offset + i) % 256)) return false;
        }
        offset += got;
    }
    return true;
}

wxTreeItemId FindEntry(wxTreeCtrl* tree, const wxString& label) {
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk()) return wxTreeItemId();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
         item = tree->GetNextChild(root, cookie)) {
        if (tree->GetItemText(item) == label) return item;
    }
    return wxTreeItemId();
}

// Entries shown, or -1 when they are not in the tree's sort order.
int SortedEntryCount(wxTreeCtrl* tree) {
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk()) return 0;
    int count = 0;
    wxString previous;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
         item = tree->GetNextChild(root, cookie)) {
        const wxString label = tree->GetItemText(item);
        if (count > 0 && previous.Cmp(label) > 0) return -1;
        previous = label;
        ++count;
    }
    return count;
}

// The save-as file dialog, answered with a path. The native chooser takes the
// path only once it has loaded the folder, which it does from the event loop.
// Records when the dialog was answered: the download starts there.
class ChooseSavePath : public wxExpectModal<wxFileDialog> {
public:
    ChooseSavePath(const wxString& path, double* answeredAt)
        : wxExpectModal<wxFileDialog>(path), answeredAt_(answeredAt) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        const int answer = wxExpectModal<wxFileDialog>::OnInvoked(dialog);
        WaitFor([&] { return dialog->GetPath() == m_path; }, kFileDialogMs);
        *answeredAt_ = bench::Now();
        return answer;
    }

private:
    double* answeredAt_;
};

// "Save as ..." on an entry, as its context menu does, with the file dialog
// answered by `localPath`. Returns the time the dialog was answered (< 0 when
// it never came up).
double SaveAs(FTPTreeCtrl* tree, const wxString& label, const wxString& localPath) {
    double answeredAt = -1;
    const wxTreeItemId item = FindEntry(tree, label);
    if (!item.IsOk()) return answeredAt;
    tree->SelectItem(item);
    wxCommandEvent event(wxEVT_MENU, FTPTreeCtrl::ID_SAVE_AS);
    event.SetEventObject(tree);
    wxTEST_DIALOG(tree->GetEventHandler()->ProcessEvent(event),
                  ChooseSavePath(localPath, &answeredAt));
    return answeredAt;
}

bool Drop(FTPTreeCtrl* tree, const wxString& localPath) {
    auto* target = dynamic_cast<DnDFile*>(tree->GetDropTarget());
    if (target == nullptr) return false;
    wxArrayString paths;
    paths.Add(localPath);
    return target->OnDropFiles(10, 10, paths);
}

// One timed operation of the tree: wall time and the fixed pauses inside it.
struct Timed {
    double seconds = -1;
    double pausedSeconds = 0;
    double Own() const { return seconds - pausedSeconds; }
};

template <typename Operation>
Timed TimeIt(Operation operation) {
    Timed timed;
    const std::uint64_t pausedBefore = bench::PausedMs();
    const double start = bench::Now();
    operation();
    timed.seconds = bench::Now() - start;
    timed.pausedSeconds = static_cast<double>(bench::PausedMs() - pausedBefore) / 1000;
    return timed;
}

Timed MedianOf(const std::vector<Timed>& runs) {
    std::vector<double> own, paused;
    for (const Timed& run : runs) {
        own.push_back(run.Own());
        paused.push_back(run.pausedSeconds);
    }
    Timed median;
    median.pausedSeconds = bench::Median(paused);
    median.seconds = bench::Median(own) + median.pausedSeconds;
    return median;
}

std::string OwnAndPaused(const Timed& timed) {
    return bench::FormatSeconds(timed.Own()) + " + " + bench::FormatSeconds(timed.pausedSeconds) +
           " pauses";
}

// `curlToFileRuns`, when given, is curl saving the same file into the same
// folder: the like-for-like figure beside the one against /dev/null.
void ReportTransfer(const char* figure, const std::vector<Timed>& runs,
                    const std::vector<double>& curlRuns, const std::vector<double>& curlToFileRuns,
                    const std::string& failure) {
    bench::Row row;
    row.figure = figure;
    row.target = ">= 0.9 of curl";
    if (!failure.empty() || runs.empty() || curlRuns.empty()) {
        row.note = failure.empty() ? "no run" : failure;
        bench::Report(row);
        return;
    }
    const Timed ours = MedianOf(runs);
    const double curl = bench::Median(curlRuns);
    const double oursRate = static_cast<double>(kTransferBytes) / ours.Own();
    const double curlRate = static_cast<double>(kTransferBytes) / curl;
    row.measured = bench::FormatRate(oursRate) + " (" + OwnAndPaused(ours) + ")";
    row.reference = "curl " + bench::FormatRate(curlRate) + " (" + bench::FormatSeconds(curl) + ")";
    if (!curlToFileRuns.empty()) {
        const double toFile = bench::Median(curlToFileRuns);
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", toFile / ours.Own());
        row.reference += "; curl into a file " +
                         bench::FormatRate(static_cast<double>(kTransferBytes) / toFile) +
                         ", ratio " + ratio;
    }
    row.ratio = oursRate / curlRate;
    row.met = row.ratio >= kTransferTarget;
    bench::Report(row);
}

Setup OpenTree() {
    Setup setup;
    const std::vector<vmlan::Device> lanDevices = vmlan::Devices();
    if (lanDevices.empty()) return setup;
    setup.device = lanDevices.front().name;
    setup.ip = lanDevices.front().ip;
    char pattern[] = "/tmp/varimesh-bench-XXXXXX";
    if (const char* dir = mkdtemp(pattern)) setup.folder = dir;

    // No search: the tree is pointed at the device directly.
    firstRefreshPending = false;
    setup.frame = OpenMainFrame();
    wxNotebook* notebook = setup.frame->GetNotebook();
    notebook->SetSelection(static_cast<std::size_t>(notebook->FindPage(setup.frame->GetDnDPage())));
    PumpFor(200);
    setup.tree = setup.frame->GetDnDPage()->GetTree();
    setup.tree->SetPath(wxEmptyString);
    setup.tree->SetAddress(wxString::FromUTF8(setup.ip.c_str()));
    return setup;
}

void CloseTree(Setup& setup) {
    CloseMainFrame(setup.frame);
    if (!setup.folder.empty()) bench::RunProgram({"/bin/rm", "-rf", setup.folder});
}

void BenchDownload(Setup& setup, int repeat) {
    std::vector<Timed> runs;
    std::vector<double> curlRuns;
    std::vector<double> curlToFileRuns;
    std::string failure;
    const std::string local = setup.folder + "/download.bin";
    if (!setup.tree->SetPath("/d:")) failure = "the tree could not list /d:";
    for (int i = 0; i < repeat && failure.empty(); ++i) {
        std::remove(local.c_str());
        // Timed from the file dialog's answer: how long a user waits for the file.
        double answeredAt = -1;
        double savedAt = -1;
        Timed run = TimeIt([&] {
            answeredAt = SaveAs(setup.tree, kDownloadName, wxString::FromUTF8(local.c_str()));
            savedAt = bench::Now();
        });
        if (answeredAt < 0) {
            failure = "no file dialog";
            break;
        }
        run.seconds = savedAt - answeredAt;
        runs.push_back(run);
        if (!HoldsPattern(local, kTransferBytes)) failure = "the saved file is not the device's";
        std::remove(local.c_str());
        const std::string url = FtpUrl(setup, "/d:/" + std::string(kDownloadName));
        const double curl = bench::TimeCurl({"--disable-epsv", "-o", "/dev/null", url});
        const double curlToFile = bench::TimeCurl({"--disable-epsv", "-o", local, url});
        std::remove(local.c_str());
        if (curl < 0 || curlToFile < 0) failure = "curl failed";
        curlRuns.push_back(curl);
        curlToFileRuns.push_back(curlToFile);
        std::cerr << "bench: download " << runs.back().seconds << " s (paused "
                  << runs.back().pausedSeconds << " s), curl " << curl << " s, into a file "
                  << curlToFile << " s\n";
    }
    ReportTransfer("Download 64 MiB, Save as", runs, curlRuns, curlToFileRuns, failure);
}

void BenchUpload(Setup& setup, int repeat) {
    std::vector<Timed> runs;
    std::vector<double> curlRuns;
    std::string failure;
    const std::string local = setup.folder + "/" + kUploadName;
    const std::string stored = DeviceDisk(setup, std::string("d:/IN/") + kUploadName);
    const std::string curlStored = DeviceDisk(setup, std::string("d:/IN/") + kCurlUploadName);
    if (!WritePattern(local, kTransferBytes)) failure = "no local file";
    if (failure.empty() && !setup.tree->SetPath(kUploadDirectory))
        failure = "the tree could not list /d:/IN";
    for (int i = 0; i < repeat && failure.empty(); ++i) {
        // A file already there would bring up the replace question.
        std::remove(stored.c_str());
        runs.push_back(TimeIt([&] { Drop(setup.tree, wxString::FromUTF8(local.c_str())); }));
        if (!HoldsPattern(stored, kTransferBytes)) failure = "the device did not store the file whole";
        std::remove(curlStored.c_str());
        const double curl = bench::TimeCurl(
            {"--disable-epsv", "-T", local, FtpUrl(setup, std::string(kUploadDirectory) + "/" + kCurlUploadName)});
        if (curl < 0 || FileSize(curlStored) != static_cast<long long>(kTransferBytes))
            failure = "curl's upload failed";
        curlRuns.push_back(curl);
        std::cerr << "bench: upload " << runs.back().seconds << " s (paused "
                  << runs.back().pausedSeconds << " s), curl " << curl << " s\n";
    }
    std::remove(stored.c_str());
    std::remove(curlStored.c_str());
    ReportTransfer("Upload 64 MiB, drop (with the relisting after it)", runs, curlRuns, {}, failure);
}

// Lays out the big directory on the device's disk directly: through the
// scenario's "files" it would bloat the configuration the simulator re-reads
// for every listing line.
bool MakeListingDirectory(const Setup& setup) {
    const std::string directory = DeviceDisk(setup, std::string("d:/") + kListingDirectory);
    if (mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) return false;
    for (int i = 0; i < kListingEntries; ++i) {
        char name[64];
        if (i % kDirectoryEvery == 0) {
            std::snprintf(name, sizeof name, "DIR%05d", i);
            if (mkdir((directory + "/" + name).c_str(), 0755) != 0 && errno != EEXIST) return false;
            continue;
        }
        if (i % kLongNameEvery == 0) {
            std::snprintf(name, sizeof name, "Program file %05d.nc", i);
        } else {
            std::snprintf(name, sizeof name, "P%05d.NC", i);
        }
        std::ofstream(directory + "/" + name) << "G0 X" << i << "\r\n";
    }
    return true;
}

void BenchListingIn(Setup& setup, int repeat) {
    std::vector<Timed> runs;
    std::vector<double> curlRuns;
    std::string failure;
    const std::string path = std::string("/d:/") + kListingDirectory;
    if (!MakeListingDirectory(setup)) failure = "could not lay out the directory";
    std::vector<double> drawRuns;
    for (int i = 0; i < repeat && failure.empty(); ++i) {
        setup.tree->SetPath("/d:");
        PumpEvents();
        runs.push_back(TimeIt([&] { setup.tree->SetPath(path); }));
        // The tree control measures every row's text when it next idles and
        // then draws: what the user waits for beyond the filled tree.
        const double drawStart = bench::Now();
        PumpEvents();
        setup.tree->Update();
        drawRuns.push_back(bench::Now() - drawStart);
        const int shown = SortedEntryCount(setup.tree);
        if (shown != kListingEntries)
            failure = shown < 0 ? "the tree is not sorted"
                                : "the tree shows " + std::to_string(shown) + " entries";
        const double curl = bench::TimeCurl({"--disable-epsv", "-o", "/dev/null", FtpUrl(setup, path + "/")});
        if (curl < 0) failure = "curl failed";
        curlRuns.push_back(curl);
        std::cerr << "bench: listing " << runs.back().seconds << " s (paused "
                  << runs.back().pausedSeconds << " s), drawn " << drawRuns.back()
                  << " s later, curl " << curl << " s\n";
    }

    bench::Row row;
    row.figure = "Listing of 5,000 entries, SetPath to a filled sorted tree, drawn";
    row.target = "<= 1.5 x curl";
    if (!failure.empty() || runs.empty()) {
        row.note = failure.empty() ? "no run" : failure;
    } else {
        const Timed ours = MedianOf(runs);
        const double curl = bench::Median(curlRuns);
        const double drawn = bench::Median(drawRuns);
        row.measured = OwnAndPaused(ours) + ", drawn " + bench::FormatSeconds(drawn) + " later";
        row.reference = "curl LIST " + bench::FormatSeconds(curl);
        row.ratio = (ours.Own() + drawn) / curl;
        row.met = row.ratio <= kListingTarget;
    }
    bench::Report(row);
}

}  // namespace

namespace bench {

void BenchFileExchange(int repeat) {
    Setup setup = OpenTree();
    if (setup.tree == nullptr) {
        Row row;
        row.figure = "Transfers and listing";
        row.note = "no device in the LAN";
        Report(row);
        return;
    }
    BenchDownload(setup, repeat);
    BenchUpload(setup, repeat);
    BenchListingIn(setup, repeat);
    CloseTree(setup);
}

}  // namespace bench
