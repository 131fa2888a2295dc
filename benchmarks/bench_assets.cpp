// The asset paths of a unit view at zero latency, with the dark style sheet:
//   - the import browser's 2000 ms poll of a folder of 5,000 files and 500
//     folders with 50 rows selected and a filter set, once with the folder
//     unchanged and once with one file fewer each time (its row removed);
//     goal: under 20 ms;
//   - the asset table's refill (AcceptAssets) of 2,000 assets whose metadata
//     the cache holds, with what the event loop does next (layout, paint),
//     with one row changed (goal: median under 2 ms) and, beside it, with
//     nothing changed;
//   - connecting to a unit of 500 assets: its view opened in the main window
//     as the chooser opens it, the first metadata scan included; goal: under
//     1 s.
// Each is split into the time inside the client library's calls and the
// program's own time.

#include "assetbrowser.h"
#include "bench_view.h"
#include "sessionmanager.h"
#include "tamselview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* Host = "127.0.0.1";
constexpr int Files = 5000;
constexpr int Folders = 500;
constexpr int Selected = 50;
constexpr int Polls = 200;
constexpr int TableAssets = 2000;
constexpr int Refills = 100;
constexpr int ConnectAssets = 500;
constexpr int Connects = 20;

struct Times {
    std::vector<double> Whole;
    std::vector<double> Library;
};

// Times Run, splitting off the time inside the library's calls.
void Time(Times& Into, const std::function<void()>& Run) {
    TamselSim::ResetCallCounts();
    const auto Start = std::chrono::steady_clock::now();
    Run();
    const auto End = std::chrono::steady_clock::now();
    Into.Whole.push_back(std::chrono::duration<double, std::milli>(End - Start).count());
    Into.Library.push_back(TamselSim::TimeInCalls() / 1e6);
}

void Print(const char* Title, const Times& T, const char* Goal) {
    std::vector<double> Own;
    for (size_t I = 0; I < T.Whole.size(); ++I)
        Own.push_back(T.Whole[I] - T.Library[I]);
    std::printf("%s, %zu runs, %u cores:\n", Title, T.Whole.size(), std::thread::hardware_concurrency());
    std::printf("  %-14s %8s %8s %8s %8s\n", "", "mean", "median", "95th pct", "max");
    BenchView::PrintRow("whole", T.Whole, Goal);
    BenchView::PrintRow("library calls", T.Library, "");
    BenchView::PrintRow("own time", Own, "");
}

// Count media files of distinct contents in Folder, named Prefix-nnnnn.mp4.
bool FillFolder(const QString& Folder, const QString& Prefix, int Count) {
    if (!QDir().mkpath(Folder))
        return false;
    for (int I = 0; I < Count; ++I) {
        QFile File(QString("%1/%2-%3.mp4").arg(Folder, Prefix).arg(I, 5, 10, QChar('0')));
        if (!File.open(QIODevice::WriteOnly) || File.write(QByteArray("clip ") + QByteArray::number(I)) < 0)
            return false;
    }
    return true;
}

// A unit whose drive /mnt/Assets, its watch folder, starts with the files of
// Drive.
SimNetwork::UnitDef Unit(const QString& Drive) {
    SimNetwork::UnitDef U;
    U.GUID = "bench-unit";
    U.IP = Host;
    U.Sinks = {"kona"};
    U.DurationsMS.clear();
    U.Drives = {SimNetwork::DriveDef{"/mnt/Assets", Drive.toStdString()}};
    return U;
}

bool MeasurePoll(Times& Unchanged, Times& Changed) {
    QTemporaryDir Drive;
    if (!Drive.isValid() || !FillFolder(Drive.filePath("big"), "clip", Files))
        return false;
    for (int I = 0; I < Folders; ++I)
        if (!QDir().mkpath(Drive.filePath(QString("big/folder-%1").arg(I, 5, 10, QChar('0')))))
            return false;
    // The folder is watched too, so that its files can be deleted one by one.
    SimNetwork::UnitDef U = Unit(Drive.path());
    U.WatchPaths = {"/mnt/Assets", "/mnt/Assets/big"};
    ProgramShell Shell;
    TamselView* View = BenchView::Open(Shell, U, "bench_assets");
    if (!View)
        return false;
    // Only the browser is measured: the view does not refill its table meanwhile.
    for (QTimer* Timer : View->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        QObject::disconnect(Timer, &QTimer::timeout, View, &TamselView::ProcessViewUpdateFlags);
    AssetBrowser& Browser = *View->Browser;
    Browser.resize(640, 480);
    Browser.show();
    Browser.SetPath("/mnt/Assets", "big");
    auto* List = Browser.findChild<QListWidget*>("AssetBrowserList");
    if (List->count() != Files + Folders) {
        std::cerr << "bench_assets: the browser lists " << List->count() << " entries" << std::endl;
        return false;
    }
    for (int I = 0; I < Selected; ++I)
        List->item(I * 100 + 7)->setSelected(true);
    // Shows a tenth of the files, among them every selected one.
    Browser.findChild<QLineEdit*>("FilterBox")->setText("7.mp4");
    QApplication::processEvents();

    SessionHandle Handle = View->GetSessionHandle();
    for (int Poll = 0; Poll < Polls; ++Poll) {
        Time(Unchanged, [&] {
            Browser.RefreshAll();
            QApplication::processEvents();
        });
        // One file of the folder gone (not a selected one).
        const QString Gone = QString("/mnt/Assets/big/clip-%1.mp4").arg(Poll * 10 + 3, 5, 10, QChar('0'));
        if (Handle.Session->DeleteAsset(Gone.toStdString()) != 0)
            return false;
        Time(Changed, [&] {
            Browser.RefreshAll();
            QApplication::processEvents();
        });
    }
    if (List->count() != Files + Folders - Polls || List->selectedItems().size() != Selected) {
        std::cerr << "bench_assets: the poll lost rows or the selection" << std::endl;
        return false;
    }
    return true;
}

bool MeasureRefill(Times& Unchanged, Times& OneChanged) {
    QTemporaryDir Drive;
    if (!Drive.isValid() || !FillFolder(Drive.path(), "asset", TableAssets))
        return false;
    ProgramShell Shell;
    TamselView* View = BenchView::Open(Shell, Unit(Drive.path()), "bench_assets");
    if (!View)
        return false;
    std::vector<Tamsel::Asset> Assets;
    {
        SessionHandle Handle = View->GetSessionHandle();
        if (Handle.Session->GetAssets(Assets) != 0 || Assets.size() != TableAssets)
            return false;
    }
    QApplication::processEvents();
    auto Refill = [&] {
        View->AcceptAssets(Assets);
        QApplication::processEvents(); // layout and paint, as the event loop would next
    };
    for (int Run = 0; Run < Refills; ++Run) {
        Time(Unchanged, Refill);
        // One asset leaves the ready state and the next run brings it back,
        // as an asset being processed does: one row changes at each refill,
        // a row further down every other run.
        Tamsel::Asset& Changed = Assets[(Run / 2 * 97 + 1) % TableAssets];
        Changed.Status = Changed.Status == Tamsel::TAMSEL_ASSETSTATE_READY ? Tamsel::TAMSEL_ASSETSTATE_PROCESSING
                                                                           : Tamsel::TAMSEL_ASSETSTATE_READY;
        Time(OneChanged, Refill);
        if (TamselSim::CallCount("ReadAssetMetadata") != 0) {
            std::cerr << "bench_assets: the refill read metadata the cache should hold" << std::endl;
            return false;
        }
    }
    return View->AssetsView->topLevelItemCount() == TableAssets;
}

bool MeasureConnect(Times& Connect) {
    QTemporaryDir Drive;
    if (!Drive.isValid() || !FillFolder(Drive.path(), "asset", ConnectAssets))
        return false;
    ProgramShell Shell;
    if (!BenchView::Open(Shell, Unit(Drive.path()), "bench_assets"))
        return false;
    for (int Run = 0; Run < Connects; ++Run) {
        TamselView* View = nullptr;
        // A new view of the unit: a fresh cache, so the scan reads every asset.
        Time(Connect, [&] { View = Shell.OpenUnitView(Host, Tamsel::TAMSEL_SINK_KONA); });
        if (!View || View->AssetsView->topLevelItemCount() != ConnectAssets ||
            TamselSim::CallCount("ReadAssetMetadata") != ConnectAssets)
            return false;
        QApplication::processEvents();
    }
    return true;
}

} // namespace

int main(int Argc, char** Argv) {
    Times Unchanged, Changed, RefillUnchanged, RefillOneChanged, Connect;
    const bool Measured = BenchView::MeasureAsTheProgram(Argc, Argv, [&] {
        return MeasurePoll(Unchanged, Changed) && MeasureRefill(RefillUnchanged, RefillOneChanged) &&
               MeasureConnect(Connect);
    });
    if (!Measured) {
        std::cerr << "bench_assets: a measurement failed" << std::endl;
        return 1;
    }
    Print("browser poll, 5000 files and 500 folders, 50 selected, filter set, folder unchanged", Unchanged,
          "(goal: under 20 ms)");
    Print("browser poll, the same with one file fewer (its row removed)", Changed, "(goal: under 20 ms)");
    Print("asset table refill, 2000 assets with cached metadata, one row changed, then layout and paint",
          RefillOneChanged, "(goal: median under 2 ms)");
    Print("asset table refill, the same with nothing changed", RefillUnchanged, "(reference)");
    Print("connect to a unit of 500 assets, first metadata scan included", Connect, "(goal: under 1000 ms)");
    return 0;
}
