// The asset table of the unit view: rows and their media figures, delete,
// the expand toggle, import through the view's browser with its progress,
// the asset folder chooser and the first metadata scan while loading.

#include "unitfixture.h"

#include "assetbrowser.h"
#include "mainwindow.h"
#include "sessionmanager.h"
#include "shell/loadingdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <map>

using namespace UnitViewTest;

namespace {

using SimNetwork::DriveDef;

// Fixture for the asset table of a unit view. It puts asset records on the simulated unit, makes
// local folders to serve as its drives, clicks buttons while capturing stdout and stderr, and
// finds the open folder choosers. TearDown deletes any chooser still open so none carries into the
// next test.
class AssetTable : public UnitView {
protected:
    // Looked up by object name on each call, so it finds the table of whichever view the fixture
    // holds at the time.
    QTreeWidget* Assets() { return Child<QTreeWidget>("AssetsView"); }
    // The cells of every row, top to bottom.
    std::vector<QStringList> Cells() {
        std::vector<QStringList> Rows;
        for (int I = 0; I < Assets()->topLevelItemCount(); ++I) {
            QStringList Texts;
            for (int C = 0; C < Assets()->columnCount(); ++C)
                Texts << Assets()->topLevelItem(I)->text(C);
            Rows.push_back(Texts);
        }
        return Rows;
    }
    // Matches the name in column 0 and the folder in column 2 and returns the first such row. With
    // no match it records a non-fatal failure and returns null, so the test goes on.
    QTreeWidgetItem* AssetRow(const QString& Name, const QString& Folder = "/mnt/Assets") {
        for (int I = 0; I < Assets()->topLevelItemCount(); ++I) {
            QTreeWidgetItem* Row = Assets()->topLevelItem(I);
            if (Row->text(0) == Name && Row->text(2) == Folder)
                return Row;
        }
        ADD_FAILURE() << "no row " << Name.toStdString();
        return nullptr;
    }
    // The text of a rich-text label or tool tip.
    static QString Shown(const QString& RichText) {
        // Parsing as HTML and reading back plain text drops tags such as the red font of an empty
        // list, so the tests compare only the visible words.
        QTextDocument Document;
        Document.setHtml(RichText);
        return Document.toPlainText();
    }
    QString Label() { return Shown(Child<QLabel>("AssetsLabel")->text()); }
    // Lists an asset record on the unit as given and lets the view hear of it.
    void Put(const std::string& Path, int64_t TotalSize,
             Tamsel::AssetState Status = Tamsel::TAMSEL_ASSETSTATE_INGESTING, const std::string& Checksum = "") {
        // Every field not set here keeps its zero value. The assertion returns from this helper on
        // failure, not from the calling test.
        Tamsel::Asset A{};
        A.FullPath = Path;
        A.TotalSize = TotalSize;
        A.Status = Status;
        A.Checksum = Checksum;
        ASSERT_TRUE(TamselSim::PutAsset(UnitGUID, A));
    }
    // Reads straight from the unit, not from the table, so it shows what a delete or an ingest did
    // before the view hears of it.
    std::vector<Tamsel::Asset> UnitAssets() {
        std::vector<Tamsel::Asset> List;
        EXPECT_EQ(Unit->GetAssets(List), Tamsel::TAMSEL_STATUS_OK);
        return List;
    }
    std::vector<std::string> UnitAssetPaths() {
        std::vector<std::string> Paths;
        for (const Tamsel::Asset& A : UnitAssets())
            Paths.push_back(A.FullPath);
        return Paths;
    }
    std::vector<std::string> WatchPaths() {
        std::vector<std::string> Paths;
        EXPECT_EQ(Unit->GetWatchPaths(Paths), Tamsel::TAMSEL_STATUS_OK);
        return Paths;
    }
    // A folder of this machine holding these files, each with its text.
    std::string Folder(const std::map<std::string, std::string>& Files) {
        // Each QTemporaryDir stays in Folders until the fixture goes, so the folder outlives the
        // unit that serves it; Folder({}) gives an empty folder.
        Folders.push_back(std::make_unique<QTemporaryDir>());
        QDir Dir(Folders.back()->path());
        for (const auto& [Name, Text] : Files) {
            // Creates the parent folders of a nested name such as "show/intro.mov" before the file
            // is written.
            Dir.mkpath(QFileInfo(Dir.filePath(QString::fromStdString(Name))).path());
            QFile File(Dir.filePath(QString::fromStdString(Name)));
            EXPECT_TRUE(File.open(QIODevice::WriteOnly));
            File.write(Text.data(), static_cast<qint64>(Text.size()));
        }
        return Folders.back()->path().toStdString();
    }
    // Clicks a button of the view, capturing what it prints.
    void Click(const char* Name) {
        // Both strings are replaced on every click, so they hold only what the last click printed.
        Errors = CaptureStderr(
            [&] { Printed = CaptureStdout([&] { QTest::mouseClick(Child<QPushButton>(Name), Qt::LeftButton); }); });
    }
    // The open asset folder choosers.
    static QList<AssetBrowser*> Choosers() {
        QList<AssetBrowser*> Found;
        // Only browsers with FoldersOnly set are counted, which leaves out the view's import
        // browser.
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* B = qobject_cast<AssetBrowser*>(W); B && B->FoldersOnly)
                Found << B;
        return Found;
    }
    // Objects released with deleteLater are destroyed only when their deferred-delete events are
    // delivered; sending those events here lets a QPointer show whether a chooser is gone.
    static void FreeDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void CloseAllChoosers() {
        for (AssetBrowser* B : Choosers())
            delete B;
    }
    void TearDown() override { CloseAllChoosers(); }

    std::vector<std::unique_ptr<QTemporaryDir>> Folders;
    std::string Printed;
    std::string Errors;
};

} // namespace

TEST_F(AssetTable, ShowsTheDemoUnitsAssetsWithTheirFigures) {
    StartDemo("127.0.0.1");
    EXPECT_EQ(Assets()->columnCount(), 9);
    QStringList Headers;
    for (int C = 0; C < 9; ++C)
        Headers << Assets()->headerItem()->text(C);
    EXPECT_EQ(Headers, QStringList({"Name", "Status", "Folder", "Length", "File size", "Dimensions", "Codec",
                                    "Audio\nBitrate", "Audio\nChannels"}));
    EXPECT_EQ(Assets()->header()->sectionResizeMode(0), QHeaderView::Interactive);
    // The name column can be resized by hand and starts at 256 pixels.
    EXPECT_EQ(Assets()->header()->sectionSize(0), 256);
    // Audio "bitrate" shows the sample rate: Opening.mp4 has a bit rate of 192000.
    const std::vector<QStringList> Expected = {
        {"Loop.mov", "Ready", "/mnt/Assets", "00:00:10", "0.01MiB", "1920x1080@50", "prores/aac", "48000", "2"},
        {"Opening.mp4", "Ready", "/mnt/Assets", "00:00:20", "0.01MiB", "1920x1080@25", "h264/aac", "48000", "2"},
        {"Silent.mp4", "Ready", "/mnt/Assets", "00:00:08", "0.00MiB", "1920x1080@25", "h264", "0", "0"},
        {"Square.mov", "Ready", "/mnt/Assets", "00:00:15", "0.01MiB", "1080x1080@25", "h264/aac", "48000", "2"},
    };
    // There is one row per asset, giving its length, size, dimensions@rate, video/audio codecs and
    // the two audio columns. A file without audio shows just its video codec and zeros.
    EXPECT_EQ(Cells(), Expected);
    EXPECT_EQ(Label(), "4 assets detected");
    // Rows cannot be edited, and the name's tool tip gives the full path on the unit.
    EXPECT_FALSE(AssetRow("Loop.mov")->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(Shown(AssetRow("Loop.mov")->toolTip(0)), "/mnt/Assets/Loop.mov");
    // The import browser already exists but stays hidden until import is pressed, and it is
    // neither InternalOnly nor FoldersOnly.
    EXPECT_FALSE(View->Browser->isVisible());
    EXPECT_FALSE(View->Browser->InternalOnly);
    EXPECT_FALSE(View->Browser->FoldersOnly);
}

TEST_F(AssetTable, SizesStatesAndAssetsWithoutMetadata) {
    SimNetwork::UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Folder({})}};
    StartUnit(Def);
    EXPECT_TRUE(Cells().empty());
    EXPECT_EQ(Label(), "No assets");
    // An empty list is shown in red.
    EXPECT_TRUE(Child<QLabel>("AssetsLabel")->text().contains("<font color=\"red\">"));

    struct Case {
        const char* Name;
        int64_t Size;
        Tamsel::AssetState Status;
        const char* SizeText;
        const char* StatusText;
    };
    // Sizes under 1 GiB (1073741824 bytes) show in MiB with two decimals, so one byte short rounds
    // to 1024.00MiB. From 1 GiB on they show in GiB, and 1610612736 bytes gives 1.50GiB. The
    // INVALID and MAX states get an empty status.
    const Case Cases[] = {
        {"a.mov", 1048576, Tamsel::TAMSEL_ASSETSTATE_INGESTING, "1.00MiB", "Ingesting"},
        {"b.mov", 1073741823, Tamsel::TAMSEL_ASSETSTATE_ERROR, "1024.00MiB", "ERROR"},
        {"c.mov", 1073741824, Tamsel::TAMSEL_ASSETSTATE_PROCESSING, "1.00GiB", "Processing"},
        {"d.mov", 1610612736, Tamsel::TAMSEL_ASSETSTATE_INVALID, "1.50GiB", ""},
        {"e.mov", 0, Tamsel::TAMSEL_ASSETSTATE_MAX, "0.00MiB", ""},
        // Ready and listed with a checksum, but the unit has no file to read.
        {"f.mov", 5242880, Tamsel::TAMSEL_ASSETSTATE_READY, "5.00MiB", "Ready"},
    };
    // Every record sits under /mnt/Assets/show, which becomes the folder column; without metadata
    // the media columns stay empty.
    for (const Case& C : Cases)
        Put(std::string("/mnt/Assets/show/") + C.Name, C.Size, C.Status, "sum");
    // The table changes only after the events that report the new records are processed.
    Pump();
    ASSERT_EQ(Cells().size(), std::size(Cases));
    for (size_t I = 0; I < std::size(Cases); ++I)
        EXPECT_EQ(Cells()[I], QStringList({Cases[I].Name, Cases[I].StatusText, "/mnt/Assets/show", "",
                                           Cases[I].SizeText, "", "", "", ""}))
            << Cases[I].Name;
    EXPECT_EQ(Label(), "6 assets detected");

    // A path without a separator has an empty folder.
    Put("loose.mov", 1, Tamsel::TAMSEL_ASSETSTATE_INGESTING);
    Pump();
    // Only the name, status and folder columns are compared.
    EXPECT_EQ(Cells().back().mid(0, 3), QStringList({"loose.mov", "Ingesting", ""}));
}

TEST_F(AssetTable, MediaFiguresFromTheFilesMetadata) {
    SimNetwork::UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Folder({{"show/intro.mov", std::string(3000, 'x')},
                                                  {"show/intro.mov.meta.json",
                                                   R"({"width": 1920, "height": 1080, "fps": 25, "videoFormat": "h264",
                                                       "audioFormat": "", "audioSampleRate": 44100,
                                                       "audioBitrate": 320000, "audioChannels": 6,
                                                       "durationMs": 3723000})"}})}};
    // Watching the show folder makes the unit list intro.mov as a Ready asset with the figures of
    // its .meta.json file.
    Def.WatchPaths = {"/mnt/Assets/show"};
    StartUnit(Def);
    ASSERT_EQ(Cells().size(), 1u);
    // 3723000 ms is 3723 s, shown as 01:02:03, and 3000 bytes round to 0.00MiB. An empty
    // audioFormat leaves the codec as "h264" alone, and the audio column shows the sample rate
    // 44100, not the bit rate 320000.
    EXPECT_EQ(Cells()[0], QStringList({"intro.mov", "Ready", "/mnt/Assets/show", "01:02:03", "0.00MiB", "1920x1080@25",
                                       "h264", "44100", "6"}));
}

TEST_F(AssetTable, DeletesTheSelectedAssetsLastSelectedFirst) {
    StartDemo("127.0.0.1");
    AssetRow("Square.mov")->setSelected(true);
    AssetRow("Loop.mov")->setSelected(true);
    // Only the first DeleteAsset call fails, which reveals which selected asset was sent first.
    TamselSim::FailNextCalls("DeleteAsset", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Click("AssetDeleteButton");
    EXPECT_EQ(Printed, "Marking asset \"/mnt/Assets/Square.mov\" for deletion\n"
                       "Marking asset \"/mnt/Assets/Loop.mov\" for deletion\n");
    // Loop.mov went first, and failed; Square.mov went next.
    EXPECT_EQ(Errors, "Warning: Failed to delete asset \"/mnt/Assets/Loop.mov\"!\n");
    // Square.mov is gone, while Loop.mov, whose delete failed, remains.
    EXPECT_EQ(UnitAssetPaths(),
              std::vector<std::string>({"/mnt/Assets/Loop.mov", "/mnt/Assets/Opening.mp4", "/mnt/Assets/Silent.mp4"}));
    // The table follows the unit's report, not the click.
    EXPECT_EQ(Cells().size(), 4u);
    // Pumping delivers the unit's report, and only then does a row go.
    Pump();
    EXPECT_EQ(Cells().size(), 3u);

    // Nothing selected: nothing deleted.
    Assets()->clearSelection();
    // The counts restart so that only this click's calls are seen.
    TamselSim::ResetCallCounts();
    Click("AssetDeleteButton");
    EXPECT_EQ(TamselSim::CallCount("DeleteAsset"), 0);
}

TEST_F(AssetTable, DeletesTheRowsOwnAssetWhateverItsNameHolds) {
    SimNetwork::UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Folder({})}};
    StartUnit(Def);
    // A Linux name may hold a backslash; the folder column cuts there.
    Put("/mnt/Assets/a\\b.mov", 10);
    Put("/mnt/Assets/a/b.mov", 10);
    Put("/mnt/Assets/show/intro.mov", 10);
    Pump();
    AssetRow("b.mov", "/mnt/Assets/a")->setSelected(true); // the first of the two
    Click("AssetDeleteButton");
    // The delete sent the stored full path of that row, not a path rebuilt from its name and
    // folder columns.
    EXPECT_EQ(Printed, "Marking asset \"/mnt/Assets/a\\b.mov\" for deletion\n");
    EXPECT_EQ(Errors, "");
    EXPECT_EQ(UnitAssetPaths(), std::vector<std::string>({"/mnt/Assets/a/b.mov", "/mnt/Assets/show/intro.mov"}));

    // The table must hear of the delete before the next selection is made.
    Pump();
    Assets()->clearSelection();
    AssetRow("intro.mov", "/mnt/Assets/show")->setSelected(true);
    Click("AssetDeleteButton");
    EXPECT_EQ(UnitAssetPaths(), std::vector<std::string>({"/mnt/Assets/a/b.mov"}));
}

TEST_F(AssetTable, DeletesOnAWindowsUnit) {
    StartDemo("127.0.0.2");
    // On this demo unit the folders use backslashes, and the delete path joins the folder and the
    // name with one.
    AssetRow("Welcome.mp4", "D:\\Media")->setSelected(true);
    Click("AssetDeleteButton");
    EXPECT_EQ(Printed, "Marking asset \"D:\\Media\\Welcome.mp4\" for deletion\n");
    EXPECT_EQ(UnitAssetPaths(), std::vector<std::string>({"D:\\Media\\Countdown.mov"}));
}

TEST_F(AssetTable, ToggleWidensTheListAndRestoresTheView) {
    StartDemo("127.0.0.1");
    auto* Split = Child<QSplitter>("PanelSplit");
    auto* Toggle = Child<QPushButton>("ToggleAssetsViewButton");
    auto* Tabs = Child<QTabWidget>("GCTabs");
    auto SameIcon = [](const QIcon& A, const char* Path) {
        return A.pixmap(16).toImage() == QIcon(Path).pixmap(16).toImage();
    };
    // The view is shown so that isVisible reports the real state of the hidden panels.
    View->show();
    for (const bool Expanded : {true, false}) {
        SCOPED_TRACE(Expanded);
        // The first click expands and the second restores. The splitter's stretch moves to the
        // asset side and back, the presets and properties panels hide, and tabs 1 and 2 are
        // disabled only while expanded, while tab 0 never is.
        QTest::mouseClick(Toggle, Qt::LeftButton);
        EXPECT_EQ(View->AssetsExpanded, Expanded);
        EXPECT_EQ(Split->widget(0)->sizePolicy().horizontalStretch(), Expanded ? 1 : 0);
        EXPECT_EQ(Split->widget(1)->sizePolicy().horizontalStretch(), Expanded ? 0 : 1);
        EXPECT_EQ(Child<QWidget>("PresetsGridWidget")->isVisible(), !Expanded);
        EXPECT_EQ(Child<QWidget>("PropertiesTabs")->isVisible(), !Expanded);
        EXPECT_TRUE(SameIcon(Toggle->icon(), Expanded ? ":icons/prev.png" : ":icons/next.png"));
        EXPECT_TRUE(Tabs->isTabEnabled(0));
        EXPECT_EQ(Tabs->isTabEnabled(1), !Expanded);
        EXPECT_EQ(Tabs->isTabEnabled(2), !Expanded);
    }
}

// A hand scrolling past the browser leaves its drive, and what it lists, alone.
TEST_F(AssetTable, TheBrowsersDriveChangesUnderTheWheelOnlyWithTheFocus) {
    StartDemo("127.0.0.1");
    Click("AssetImportButton");
    AssetBrowser* Browser = View->Browser.get();
    ASSERT_TRUE(Browser->isVisible());
    QApplication::setActiveWindow(Browser);
    auto* Drives = Browser->findChild<QComboBox*>("DriveChoice");
    ASSERT_GT(Drives->count(), 1);
    // Whatever holds the focus gives it up, so the drive box starts without focus.
    if (QWidget* Focused = QApplication::focusWidget())
        Focused->clearFocus();
    EXPECT_FALSE(WheelChanges(Drives));
    // Once the box has focus, the same wheel is expected to change the drive.
    Drives->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Drives->hasFocus());
    EXPECT_TRUE(WheelChanges(Drives));
}

TEST_F(AssetTable, ImportsThroughTheBrowserAndKeepsTheSelectionWhileItIngests) {
    StartDemo("127.0.0.1");
    AssetRow("Loop.mov")->setSelected(true);
    Click("AssetImportButton");
    AssetBrowser* Browser = View->Browser.get();
    ASSERT_TRUE(Browser->isVisible());
    auto* Drives = Browser->findChild<QComboBox*>("DriveChoice");
    // The USB drive is the second entry of the drive box.
    ASSERT_EQ(Drives->findText("/media/USB1"), 1);
    Browser->SetPath("/media/USB1", "Incoming");
    auto* List = Browser->findChild<QListWidget*>("AssetBrowserList");
    // Only the file is selected; pressing Select ingests it and prints its source path.
    List->findItems("Trailer.mp4", Qt::MatchExactly).value(0)->setSelected(true);
    Printed =
        CaptureStdout([&] { QTest::mouseClick(Browser->findChild<QPushButton*>("SelectButton"), Qt::LeftButton); });
    EXPECT_EQ(Printed, "Ingesting asset at \"/media/USB1/Incoming/Trailer.mp4\".\n");

    // Each ingest step refills the table; the bar follows to the end.
    auto* Bar = Browser->findChild<QProgressBar*>("IngestProgressBar");
    // Each pass checks the bar against the unit's own figures, 100 times CurrentSize over
    // TotalSize, truncated, so 37 of 100 bytes would show 37. The bar is 0 only at the first step,
    // and Loop.mov stays the one selected row.
    for (int Step = 0; Step < 5; ++Step) {
        Pump();
        Tamsel::Asset Ingesting{};
        for (const Tamsel::Asset& A : UnitAssets())
            if (A.FullPath == "/mnt/Assets/Trailer.mp4")
                Ingesting = A;
        ASSERT_GT(Ingesting.TotalSize, 0);
        EXPECT_EQ(Bar->value(), static_cast<int>(100.0 * Ingesting.CurrentSize / Ingesting.TotalSize));
        EXPECT_EQ(Bar->value() > 0, Step > 0);
        EXPECT_FALSE(Bar->isHidden());
        EXPECT_EQ(AssetRow("Trailer.mp4")->text(1), "Ingesting");
        ASSERT_EQ(Assets()->selectedItems().size(), 1);
        EXPECT_EQ(Assets()->selectedItems()[0]->text(0), "Loop.mov");
        // Moves the simulated unit's clock forward so the ingest makes progress between refills.
        TamselSim::Advance(100);
    }
    Pump();
    // Once the asset is Ready the bar hides, and the table counts five assets, the new one among
    // them under /mnt/Assets.
    EXPECT_TRUE(Bar->isHidden());
    EXPECT_EQ(AssetRow("Trailer.mp4")->text(1), "Ready");
    EXPECT_EQ(Label(), "5 assets detected");
}

TEST_F(AssetTable, TheFirstScanFillsTheCacheWhileTheDialogCounts) {
    StartDemo("127.0.0.1"); // the registry knows the unit; its view is made again below
    // The session is taken from the registry by the unit's GUID, so AddView builds a second view
    // on the same session with the dialog attached.
    auto Handle = Registry->GetSessionByGUID(TamselSim::UnitGUIDs().front());
    ASSERT_TRUE(Handle);
    LoadingDialog Dialog;
    // The bar is hidden first, so the check below shows that AddView showed it.
    Dialog.UI.PBar->hide();
    // Metadata reads made when the bar showed each count.
    std::map<int, int> ReadsAt;
    // Records, for each value the bar reaches, how many metadata reads had been made by then.
    QObject::connect(Dialog.UI.PBar, &QProgressBar::valueChanged,
                     [&](int Value) { ReadsAt[Value] = TamselSim::CallCount("ReadAssetMetadata"); });
    TamselSim::ResetCallCounts();
    TamselView* Made = nullptr;
    // AddView runs the first scan with the dialog, which counts the demo unit's four assets before
    // the view is returned.
    CaptureStdout([&] { Made = Window->AddView(Handle->Session, Tamsel::TAMSEL_SINK_INVALID, &Dialog); });
    ASSERT_NE(Made, nullptr);
    EXPECT_FALSE(Dialog.UI.PBar->isHidden());
    EXPECT_EQ(Dialog.Total, 4);
    EXPECT_EQ(Dialog.Current, 4);
    EXPECT_EQ(Dialog.UI.PBar->maximum(), 4);
    // Each asset is counted, then read; the first refill found them all.
    EXPECT_EQ(ReadsAt, (std::map<int, int>{{1, 0}, {2, 1}, {3, 2}, {4, 3}}));
    EXPECT_EQ(TamselSim::CallCount("ReadAssetMetadata"), 4);
    // The length column is filled from the metadata the scan read.
    EXPECT_EQ(Made->findChild<QTreeWidget*>("AssetsView")->topLevelItem(0)->text(3), "00:00:10");
}

TEST_F(AssetTable, AFailedFirstScanLeavesTheDialogAndTheCacheEmpty) {
    StartDemo("127.0.0.1");
    auto Handle = Registry->GetSessionByGUID(TamselSim::UnitGUIDs().front());
    ASSERT_TRUE(Handle);
    LoadingDialog Dialog;
    Dialog.UI.PBar->hide();
    // The first GetAssets call of AddView fails, so the dialog stays hidden with both counts at
    // zero.
    TamselSim::FailNextCalls("GetAssets", 1, Tamsel::TAMSEL_STATUS_FAILED);
    TamselSim::ResetCallCounts();
    TamselView* Made = nullptr;
    CaptureStdout([&] { Made = Window->AddView(Handle->Session, Tamsel::TAMSEL_SINK_INVALID, &Dialog); });
    ASSERT_NE(Made, nullptr);
    EXPECT_TRUE(Dialog.UI.PBar->isHidden());
    EXPECT_EQ(Dialog.Total, 0);
    EXPECT_EQ(Dialog.Current, 0);
    // The refill reads what the scan did not.
    EXPECT_EQ(TamselSim::CallCount("ReadAssetMetadata"), 4);
}

TEST_F(AssetTable, AUnitWithoutAssetFolderGetsTheChooser) {
    // This demo unit has no watch path, so starting it opens the folder chooser at once.
    StartDemo("127.0.0.3");
    ASSERT_EQ(Choosers().size(), 1);
    AssetBrowser* Chooser = Choosers().front();
    EXPECT_TRUE(Chooser->isVisible());
    EXPECT_EQ(Chooser->windowTitle(), "Choose Assets Folder");
    EXPECT_FALSE(Chooser->InternalOnly);
    EXPECT_EQ(Chooser->findChild<QComboBox*>("DriveChoice")->currentText(), "/mnt/Assets");
    const QPointer<AssetBrowser> Watch(Chooser);
    // Pressing Select with nothing picked chooses the folder shown, /mnt/Assets, and prints no
    // error.
    Errors =
        CaptureStderr([&] { QTest::mouseClick(Chooser->findChild<QPushButton*>("SelectButton"), Qt::LeftButton); });
    EXPECT_EQ(Errors, "");
    EXPECT_EQ(WatchPaths(), std::vector<std::string>({"/mnt/Assets"}));
    // The chooser removes itself with deleteLater, so the QPointer is null only after the deferred
    // deletes run.
    FreeDeferred();
    EXPECT_TRUE(Watch.isNull());
}

TEST_F(AssetTable, ABrowserLeftOpenDoesNotKeepTheProgramRunning) {
    struct Case {
        const char* What;
        const char* Address;
        std::function<QWidget*()> Open;
    };
    const Case Cases[] = {
        {"the asset folder chooser", "127.0.0.3", [] { return Choosers().value(0); }},
        {"the import browser", "127.0.0.1",
         [this]() -> QWidget* {
             Click("AssetImportButton");
             return View->Browser.get();
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        StartDemo(C.Address);
        QWidget* Open = C.Open();
        ASSERT_TRUE(Open && Open->isVisible());
        ASSERT_TRUE(Window->isVisible());
        QSignalSpy Quitting(qApp, &QCoreApplication::aboutToQuit);
        // The close is queued so it runs inside the guarded event loop. The loop must end with
        // code 0 and one aboutToQuit even though a browser window is still open.
        QTimer::singleShot(0, Window.get(), [&] { Window->close(); });
        EXPECT_EQ(RunEventLoopGuarded(), 0);
        EXPECT_EQ(Quitting.count(), 1);
    }
}

TEST_F(AssetTable, TheChooserGoesWhenClosedOrGivenNothing) {
    StartDemo("127.0.0.3");
    struct Case {
        const char* What;
        std::function<void(AssetBrowser*)> Act;
    };
    // Three ways to dismiss a chooser without choosing; each must delete it and make no watch path
    // call.
    const Case Cases[] = {
        {"Close",
         [](AssetBrowser* B) { QTest::mouseClick(B->findChild<QPushButton*>("CloseButton"), Qt::LeftButton); }},
        {"the window's frame", [](AssetBrowser* B) { B->close(); }},
        {"an empty choice", [](AssetBrowser* B) { emit B->ItemsChosen({}); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // Any chooser left from an earlier case is removed, so exactly one is open for this case.
        CloseAllChoosers();
        View->OnSetAssetsFolderClicked();
        ASSERT_EQ(Choosers().size(), 1);
        const QPointer<AssetBrowser> Watch(Choosers().front());
        TamselSim::ResetCallCounts();
        C.Act(Watch.data());
        FreeDeferred();
        EXPECT_TRUE(Watch.isNull());
        EXPECT_TRUE(WatchPaths().empty());
        EXPECT_EQ(TamselSim::CallCount("AddWatchPath") + TamselSim::CallCount("DeleteWatchPath"), 0);
    }
    // A chooser that outlives its view still works, on the unit's session.
    View->OnSetAssetsFolderClicked();
    const QPointer<AssetBrowser> Watch(Choosers().front());
    // Closing tab 0 removes the view but leaves the chooser open.
    Window->OnTabCloseClick(0);
    ASSERT_FALSE(Watch.isNull());
    // The trailing separator is dropped, so the watch path is stored as "/mnt/Assets".
    emit Watch->ItemsChosen({"/mnt/Assets/"});
    EXPECT_EQ(WatchPaths(), std::vector<std::string>({"/mnt/Assets"}));
}

TEST_F(AssetTable, ChoosingTheAssetFolderNeverLeavesTheUnitWithout) {
    SimNetwork::UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Folder({{"show/a.mov", "x"}, {"other/b.mov", "y"}})}};
    StartUnit(Def);
    // Opens a fresh chooser, restarts the call counts, makes the choice and frees the chooser,
    // keeping the stderr of the choice in Errors.
    auto Choose = [&](const QStringList& Paths) {
        View->OnSetAssetsFolderClicked();
        AssetBrowser* Chooser = Choosers().front();
        TamselSim::ResetCallCounts();
        Errors = CaptureStderr([&] { emit Chooser->ItemsChosen(Paths); });
        FreeDeferred();
    };
    // The current folder again (as the folder shown, with its separator): kept.
    Choose({"/mnt/Assets/"});
    EXPECT_EQ(WatchPaths(), std::vector<std::string>({"/mnt/Assets"}));
    EXPECT_EQ(TamselSim::CallCount("DeleteWatchPath") + TamselSim::CallCount("AddWatchPath"), 0);

    // A folder the unit refuses: the old one stays.
    TamselSim::FailNextCalls("AddWatchPath", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Choose({"/mnt/Assets/show"});
    EXPECT_TRUE(ContainsMatch(Errors, "ERROR: .*Unable to add watch path /mnt/Assets/show"));
    EXPECT_EQ(WatchPaths(), std::vector<std::string>({"/mnt/Assets"}));
    EXPECT_EQ(TamselSim::CallCount("DeleteWatchPath"), 0);

    // Two chosen, one refused: the other is watched, and the old one goes.
    TamselSim::FailNextCalls("AddWatchPath", 1, Tamsel::TAMSEL_STATUS_FAILED);
    // The single refused add must have been the one for "nowhere", since show ends up watched; the
    // added folder then replaces the old one.
    Choose({"/mnt/Assets/nowhere", "/mnt/Assets/show"});
    EXPECT_EQ(WatchPaths(), std::vector<std::string>({"/mnt/Assets/show"}));

    // The current one among the chosen stays; a failed delete is logged.
    TamselSim::FailNextCalls("DeleteWatchPath", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Choose({"/mnt/Assets/other/", "/mnt/Assets/show/"});
    // Show is already watched, so only other is added and nothing is deleted.
    EXPECT_EQ(TamselSim::CallCount("AddWatchPath"), 1);
    // The delete failure set above is still pending, because no delete was made.
    EXPECT_TRUE(Errors.empty()) << Errors; // nothing to delete
    // Show is not among the chosen this time, so its delete is tried and meets the pending
    // failure; both folders stay listed.
    Choose({"/mnt/Assets/other"});
    EXPECT_TRUE(ContainsMatch(Errors, "ERROR: .*Unable to delete watch path /mnt/Assets/show"));
    EXPECT_EQ(WatchPaths(), std::vector<std::string>({"/mnt/Assets/show", "/mnt/Assets/other"}));

    // Watch paths that cannot be read: nothing changes.
    TamselSim::FailNextCalls("GetWatchPaths", 1, Tamsel::TAMSEL_STATUS_FAILED);
    // Without the current watch paths, nothing is added or deleted.
    Choose({"/mnt/Assets"});
    EXPECT_TRUE(ContainsMatch(Errors, "ERROR: .*Unable to fetch watch paths!"));
    EXPECT_EQ(TamselSim::CallCount("AddWatchPath") + TamselSim::CallCount("DeleteWatchPath"), 0);
}

TEST_F(AssetTable, ClosingTheTabWhileARefillLetsEventsRun) {
    StartDemo("127.0.0.1");
    std::vector<Tamsel::Asset> List;
    ASSERT_EQ(Unit->GetAssets(List), Tamsel::TAMSEL_STATUS_OK);
    // The QPointer turns null when the view is deleted.
    const QPointer<TamselView> Watch(View);
    auto* Tabs = Window->findChild<QTabWidget*>("TamselTabs");
    // A zero timer fires only while events are processed, and nothing else runs the loop before
    // the checks. The tab must therefore close during AcceptAssets, and the view is gone when it
    // returns.
    QTimer::singleShot(0, Window.get(), [&] { Window->OnTabCloseClick(Tabs->indexOf(View)); });
    View->AcceptAssets(List);
    EXPECT_TRUE(Watch.isNull());
    EXPECT_EQ(Tabs->count(), 0);
}

// The operator picks rows of the widened table while the unit reports its
// assets (each ingest step does): a report in between changes nothing of
// what the operator is doing, and a Shift-click then Delete takes the range.
TEST_F(AssetTable, ARefillKeepsTheOperatorsRowsAcrossAShiftClickThenDelete) {
    SimNetwork::UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Folder({})}};
    StartUnit(Def);
    // Zero-pads to four digits, so Clip(7) is "clip_0007.mov" and the names sort in number order.
    auto Clip = [](int N) { return QString("clip_%1.mov").arg(N, 4, 10, QChar('0')); };
    // Sixty Ready assets of N MiB each, enough rows for the table to scroll.
    for (int N = 1; N <= 60; ++N)
        Put("/mnt/Assets/" + Clip(N).toStdString(), 1048576 * N, Tamsel::TAMSEL_ASSETSTATE_READY);
    Pump();
    // A large, active window and the widened table give real geometry for the clicks and the
    // scrolling.
    Window->resize(1600, 1000);
    Activate();
    QTest::mouseClick(Child<QPushButton>("ToggleAssetsViewButton"), Qt::LeftButton);
    QTreeWidget* Table = Assets();
    Table->scrollToItem(AssetRow(Clip(28)), QAbstractItemView::PositionAtTop);
    QScrollBar* Bar = Table->verticalScrollBar();
    const int Scroll = Bar->value();
    // A nonzero scroll value is needed for the check that refills keep it.
    ASSERT_GT(Scroll, 0);
    auto ClickRow = [&](const QString& Name, Qt::KeyboardModifiers Keys) {
        // On the name: the row is wider than the table.
        const QPoint At(20, Table->visualItemRect(AssetRow(Name)).center().y());
        ASSERT_TRUE(Table->viewport()->rect().contains(At)) << Name.toStdString();
        QTest::mouseClick(Table->viewport(), Qt::LeftButton, Keys, At);
    };
    // A plain click on clip 32 makes it current and the only selection, and anchors the
    // Shift-click below.
    ClickRow(Clip(32), Qt::NoModifier);

    struct Case {
        const char* What;
        std::function<void()> Report;
    };
    const Case Cases[] = {
        {"an asset report that changes nothing",
         [] { TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_ASSETS); }},
        {"one row changed, one gone, one come",
         [&] {
             // Changes clip 40 to Ingesting, removes clip 55 and adds clip 61, so the row count
             // stays 60.
             Put("/mnt/Assets/" + Clip(40).toStdString(), 5, Tamsel::TAMSEL_ASSETSTATE_INGESTING);
             ASSERT_EQ(Unit->DeleteAsset("/mnt/Assets/" + Clip(55).toStdString()), Tamsel::TAMSEL_STATUS_OK);
             Put("/mnt/Assets/" + Clip(61).toStdString(), 5, Tamsel::TAMSEL_ASSETSTATE_INGESTING);
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        C.Report();
        Pump();
        // After each report, the current row, the one selected row and the scroll position are as
        // the operator left them.
        EXPECT_EQ(Table->currentItem() ? Table->currentItem()->text(0) : QString(), Clip(32));
        EXPECT_EQ(Table->selectedItems().size(), 1);
        EXPECT_EQ(Table->selectedItems().value(0) ? Table->selectedItems()[0]->text(0) : QString(), Clip(32));
        EXPECT_EQ(Bar->value(), Scroll);
    }
    EXPECT_EQ(AssetRow(Clip(40))->text(1), "Ingesting");
    // The only row of its state: its column widened for it.
    EXPECT_GE(Table->header()->sectionSize(1), QFontMetrics(Table->font()).horizontalAdvance("Ingesting"));
    // The new asset is added at the end of the table.
    EXPECT_EQ(Table->topLevelItem(Table->topLevelItemCount() - 1)->text(0), Clip(61));
    EXPECT_EQ(Table->topLevelItemCount(), 60);

    // The Shift-click selects from the anchor at 32 to 35, four rows, which the delete marks in
    // that order; 60 assets less 4 leaves 56.
    ClickRow(Clip(35), Qt::ShiftModifier);
    Click("AssetDeleteButton");
    EXPECT_EQ(Printed, "Marking asset \"/mnt/Assets/clip_0032.mov\" for deletion\n"
                       "Marking asset \"/mnt/Assets/clip_0033.mov\" for deletion\n"
                       "Marking asset \"/mnt/Assets/clip_0034.mov\" for deletion\n"
                       "Marking asset \"/mnt/Assets/clip_0035.mov\" for deletion\n");
    EXPECT_EQ(UnitAssets().size(), 56u);
}

// A unit that lists the same assets in another order: the rows follow it and
// the operator's rows stay selected.
TEST_F(AssetTable, RowsFollowTheUnitsOrderAndKeepTheSelection) {
    StartDemo("127.0.0.1");
    // Reversing the unit's own list and handing it to the view stands for a unit that reports
    // another order.
    std::vector<Tamsel::Asset> List = UnitAssets();
    ASSERT_EQ(List.size(), 4u);
    Assets()->setCurrentItem(AssetRow("Opening.mp4"));
    AssetRow("Square.mov")->setSelected(true);
    std::reverse(List.begin(), List.end());
    CaptureStdout([&] { View->AcceptAssets(List); });
    QStringList Names;
    for (const QStringList& Row : Cells())
        Names << Row[0];
    EXPECT_EQ(Names, QStringList({"Square.mov", "Silent.mp4", "Opening.mp4", "Loop.mov"}));
    // After the reorder, Opening.mp4 is still the current item, and Opening.mp4 and Square.mov are
    // still the selection.
    EXPECT_EQ(Assets()->currentItem(), AssetRow("Opening.mp4"));
    QStringList Selected;
    for (const QTreeWidgetItem* Row : Assets()->selectedItems())
        Selected << Row->text(0);
    Selected.sort();
    EXPECT_EQ(Selected, QStringList({"Opening.mp4", "Square.mov"}));
    // The figures move with their rows: Loop.mov, now last, still shows its own dimensions.
    EXPECT_EQ(AssetRow("Loop.mov")->text(5), "1920x1080@50");
}

// The unit deletes an asset and renames a preset, and the pass that hears of
// both fails to fetch the presets: both are fetched again, not at the next
// tick of the view's timer but after a back-off or at the unit's next report.
TEST_F(AssetTable, APassWhoseFetchFailedIsDoneAgainOnTheNextReport) {
    SimNetwork::UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Folder({})}};
    Def.Presets = {PresetDef(1, "Walk-in", {{"", 1}})};
    StartUnit(Def);
    Put("/mnt/Assets/a.mov", 10);
    Put("/mnt/Assets/b.mov", 10);
    Pump();
    ASSERT_EQ(Cells().size(), 2u);
    ASSERT_EQ(Unit->DeleteAsset("/mnt/Assets/a.mov"), Tamsel::TAMSEL_STATUS_OK);
    Tamsel::Preset Renamed = Stored(1);
    Renamed.Name = "House open";
    ASSERT_EQ(Unit->UpdatePreset(Renamed), Tamsel::TAMSEL_STATUS_OK);
    // Only the next GetPresets call fails, so the pass that hears of the delete and the rename
    // gets no presets.
    TamselSim::FailNextCalls("GetPresets", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    Pump();
    EXPECT_EQ(Row(1)->text(2), "Walk-in"); // nothing of that pass was shown
    TamselSim::ResetCallCounts();
    Pump(); // no new report: the unit is not asked again yet
    EXPECT_EQ(TamselSim::CallCount("GetPresets") + TamselSim::CallCount("GetAssets"), 0);
    // The table still has two rows, so the asset delete of the failed pass was not shown either.
    EXPECT_EQ(Cells().size(), 2u);
    // A hardware state report, not an asset or preset report, is enough to bring the failed pass
    // back.
    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_HWSTATE);
    Pump();
    ASSERT_EQ(Cells().size(), 1u);
    EXPECT_EQ(Cells()[0][0], "b.mov");
    EXPECT_EQ(Row(1)->text(2), "House open");
}

// A folder typed into the path box but not listed yet is what the box shows
// and the list does not: Select lists it and chooses nothing, neither it nor
// the folder still listed. Selected again, the folder shown is chosen.
TEST_F(AssetTable, AFolderTypedButNotListedIsNoChoice) {
    SimNetwork::UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Folder({})},
                  DriveDef{"/media/USB", Folder({{"One/Inner/a.mov", "x"}, {"Two/b.mov", "y"}}), true}};
    // With no watch path, the chooser opens at start.
    Def.WatchPaths = {};
    for (const bool TwoSelected : {false, true}) {
        SCOPED_TRACE(TwoSelected);
        StartUnit(Def);
        ASSERT_EQ(Choosers().size(), 1);
        AssetBrowser* Chooser = Choosers().front();
        const QPointer<AssetBrowser> Watch(Chooser);
        auto* Drives = Chooser->findChild<QComboBox*>("DriveChoice");
        Drives->setFocus();
        // Down moves the drive box from /mnt/Assets to /media/USB.
        QTest::keyClick(Drives, Qt::Key_Down);
        ASSERT_EQ(Drives->currentText(), "/media/USB");
        QListWidget* List = Chooser->findChild<QListWidget*>("AssetBrowserList");
        if (TwoSelected) {
            const QList<QListWidgetItem*> Two = List->findItems("Two", Qt::MatchExactly);
            ASSERT_EQ(Two.size(), 1);
            // In the second run, Two is clicked first, so a listed folder is selected when Select
            // is pressed.
            QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(Two.front()).center());
        }
        auto* Path = Chooser->findChild<QLineEdit*>("PathChoice");
        Path->setFocus();
        // Typing One into the path box does not list that folder.
        QTest::keyClicks(Path, "One");

        TamselSim::ResetCallCounts();
        Errors =
            CaptureStderr([&] { QTest::mouseClick(Chooser->findChild<QPushButton*>("SelectButton"), Qt::LeftButton); });
        FreeDeferred();
        ASSERT_FALSE(Watch.isNull());
        EXPECT_TRUE(Chooser->isVisible());
        EXPECT_TRUE(WatchPaths().empty());
        EXPECT_EQ(TamselSim::CallCount("AddWatchPath") + TamselSim::CallCount("DeleteWatchPath"), 0);
        // The first Select only lists One, whose only entry is Inner, and the chooser stays open
        // with the typed text still in the box.
        EXPECT_TRUE(ContainsMatch(Errors, "WARNING: .*The folder typed was not listed yet")) << Errors;
        EXPECT_EQ(Path->text(), "One");
        ASSERT_EQ(List->count(), 1);
        EXPECT_EQ(List->item(0)->text(), "Inner");

        // The second Select chooses One, the folder now shown, whether or not Two had been
        // selected before.
        QTest::mouseClick(Chooser->findChild<QPushButton*>("SelectButton"), Qt::LeftButton);
        FreeDeferred();
        EXPECT_TRUE(Watch.isNull());
        EXPECT_EQ(WatchPaths(), std::vector<std::string>({"/media/USB/One"}));
    }
}

// A folder selected and then hidden by the filter is no choice: the chooser
// stays and no folder is set, not even the one shown, which the operator
// never picked.
TEST_F(AssetTable, AFolderTheFilterHidesIsNoChoice) {
    SimNetwork::UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Folder({})},
                  DriveDef{"/media/USB", Folder({{"One/a.mov", "x"}, {"Two/b.mov", "y"}}), true}};
    Def.WatchPaths = {};
    StartUnit(Def);
    ASSERT_EQ(Choosers().size(), 1);
    AssetBrowser* Chooser = Choosers().front();
    const QPointer<AssetBrowser> Watch(Chooser);
    // The chooser is made the active window and waited for, so the keys typed below reach its
    // widgets.
    QApplication::setActiveWindow(Chooser);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Chooser));
    auto* Drives = Chooser->findChild<QComboBox*>("DriveChoice");
    Drives->setFocus();
    QTest::keyClick(Drives, Qt::Key_Down);
    ASSERT_EQ(Drives->currentText(), "/media/USB");
    QListWidget* List = Chooser->findChild<QListWidget*>("AssetBrowserList");
    const QList<QListWidgetItem*> Two = List->findItems("Two", Qt::MatchExactly);
    ASSERT_EQ(Two.size(), 1);
    // Clicking Two selects it; typing One into the filter then hides it while it stays selected.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(Two.front()).center());
    ASSERT_TRUE(Two.front()->isSelected());
    auto* Filter = Chooser->findChild<QLineEdit*>("FilterBox");
    Filter->setFocus();
    CaptureStdout([&] { QTest::keyClicks(Filter, "One"); });
    ASSERT_TRUE(Two.front()->isHidden());

    TamselSim::ResetCallCounts();
    // Return in the filter box acts as Select and leaves the chooser open with only a warning.
    Errors = CaptureStderr([&] { QTest::keyClick(Filter, Qt::Key_Return); });
    FreeDeferred();
    ASSERT_FALSE(Watch.isNull());
    EXPECT_TRUE(Chooser->isVisible());
    EXPECT_TRUE(WatchPaths().empty());
    EXPECT_EQ(TamselSim::CallCount("AddWatchPath") + TamselSim::CallCount("DeleteWatchPath"), 0);
    EXPECT_TRUE(ContainsMatch(Errors, "WARNING: .*The selected folders are hidden by the filter")) << Errors;

    // Shown again, the folder is chosen.
    CaptureStdout([&] { Filter->clear(); });
    // With the filter cleared, Two shows again, still selected, and Return chooses it.
    QTest::keyClick(Filter, Qt::Key_Return);
    FreeDeferred();
    EXPECT_TRUE(Watch.isNull());
    EXPECT_EQ(WatchPaths(), std::vector<std::string>({"/media/USB/Two"}));
}
