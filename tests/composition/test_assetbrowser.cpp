// The asset browser in its three uses (import browser, the preset builder's
// asset chooser, the asset folder chooser) against simulated Linux and
// Windows units: which drives it lists, the listing, the paths it chooses,
// the import with its progress, and the unit's failures.
#include "compositionfixture.h"

#include "assetbrowser.h"
#include "core/assetpaths.h"
#include "qt_test_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include <sys/stat.h>

using namespace Composition;
using SimNetwork::DriveDef;
using SimNetwork::UnitDef;

namespace {

class Browser : public OnUnit {
protected:
    // A folder of this machine holding Entries: "a/" makes a folder, anything
    // else a file of Size bytes (folders on its way are made too).
    std::string Folder(const std::vector<std::string>& Entries, qint64 Size = 1000) {
        auto Dir = std::make_unique<QTemporaryDir>();
        EXPECT_TRUE(Dir->isValid());
        for (const std::string& Entry : Entries) {
            const QString Path = Dir->filePath(QString::fromStdString(Entry));
            if (Path.endsWith('/')) {
                EXPECT_TRUE(QDir().mkpath(Path));
                continue;
            }
            QDir().mkpath(QFileInfo(Path).path());
            QFile File(Path);
            EXPECT_TRUE(File.open(QIODevice::WriteOnly));
            File.write(QByteArray(Size, 'x'));
        }
        Folders.push_back(std::move(Dir));
        return Folders.back()->path().toStdString();
    }

    // A Linux unit: /mnt/Assets (watched) and /media/USB1 with Usb's entries.
    void LoadLinux(const std::vector<std::string>& Usb, const std::vector<std::string>& Assets = {}) {
        UnitDef Def;
        Def.Drives = {DriveDef{"/mnt/Assets", Folder(Assets)}, DriveDef{"/media/USB1", Folder(Usb), true}};
        Load(Def);
    }
    // A Windows server with C, D (watched folder D:\Media) and E.
    void LoadWindows(const std::vector<std::string>& E = {}, const std::string& Type = "SERVER_PENTO") {
        UnitDef Def;
        Def.OS = "WINDOWS";
        Def.Type = Type;
        Def.Drives = {DriveDef{"C:\\", Folder({"Windows/"})}, DriveDef{"D:\\", Folder({"Assets/clip.mov", "Media/"})},
                      DriveDef{"E:\\", Folder(E), true}};
        Def.WatchPaths = {"D:\\Media"};
        Load(Def);
    }

    std::unique_ptr<AssetBrowser> Open(bool InternalOnly = false, bool FoldersOnly = false) {
        std::unique_ptr<AssetBrowser> B;
        Logged = CaptureStderr([&] { B = std::make_unique<AssetBrowser>(UnitGUID, InternalOnly, FoldersOnly); });
        return B;
    }
    template <typename T> static T* Child(AssetBrowser& B, const char* Name) {
        T* Found = B.findChild<T*>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    static QListWidget* List(AssetBrowser& B) { return Child<QListWidget>(B, "AssetBrowserList"); }
    static QComboBox* Drives(AssetBrowser& B) { return Child<QComboBox>(B, "DriveChoice"); }
    static QLineEdit* PathBox(AssetBrowser& B) { return Child<QLineEdit>(B, "PathChoice"); }
    static QProgressBar* Bar(AssetBrowser& B) { return Child<QProgressBar>(B, "IngestProgressBar"); }
    static QStringList DriveTexts(AssetBrowser& B) {
        QStringList Texts;
        for (int I = 0; I < Drives(B)->count(); ++I)
            Texts << Drives(B)->itemText(I);
        return Texts;
    }
    // Texts of the rows shown (not hidden by the filter), top to bottom.
    static QStringList Rows(AssetBrowser& B) {
        QStringList Texts;
        for (int I = 0; I < List(B)->count(); ++I)
            if (!List(B)->item(I)->isHidden())
                Texts << List(B)->item(I)->text();
        return Texts;
    }
    static QListWidgetItem* Row(AssetBrowser& B, const QString& Text) {
        const auto Found = List(B)->findItems(Text, Qt::MatchExactly);
        EXPECT_EQ(Found.size(), 1) << Text.toStdString();
        return Found.value(0);
    }
    static void SelectRows(AssetBrowser& B, const QStringList& Texts) {
        List(B)->clearSelection();
        for (const QString& Text : Texts)
            Row(B, Text)->setSelected(true);
    }
    static void DoubleClick(AssetBrowser& B, const QString& Text) {
        QListWidget* L = List(B);
        const QPoint At = L->visualItemRect(Row(B, Text)).center();
        QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, At);
        QTest::mouseDClick(L->viewport(), Qt::LeftButton, {}, At);
    }
    // Picks a drive in the drive box as the operator does, with the keyboard.
    static void PickDrive(AssetBrowser& B, const QString& Drive) {
        const int Target = Drives(B)->findText(Drive);
        ASSERT_GE(Target, 0) << Drive.toStdString();
        Drives(B)->setFocus();
        while (Drives(B)->currentIndex() != Target)
            QTest::keyClick(Drives(B), Drives(B)->currentIndex() < Target ? Qt::Key_Down : Qt::Key_Up);
    }
    // Clicks Select; the lists it sent with ItemsChosen (none, or one).
    QList<QStringList> ClickSelect(AssetBrowser& B) {
        QSignalSpy Chosen(&B, &AssetBrowser::ItemsChosen);
        Logged = CaptureStderr([&] {
            Printed = CaptureStdout([&] { QTest::mouseClick(Child<QPushButton>(B, "SelectButton"), Qt::LeftButton); });
        });
        QList<QStringList> Lists;
        for (const QList<QVariant>& Args : Chosen)
            Lists << Args.at(0).toStringList();
        return Lists;
    }
    // The unit's assets and the progress the browser shows for them.
    void FeedProgress(AssetBrowser& B) {
        std::vector<Tamsel::Asset> Assets;
        ASSERT_EQ(Unit->GetAssets(Assets), Tamsel::TAMSEL_STATUS_OK);
        Logged = CaptureStderr([&] { B.UpdateIngestProgress(Assets); });
    }
    Tamsel::Asset Listed(const std::string& Path) { return OnUnit::Listed(Path); }
    std::vector<std::string> WatchPaths() {
        std::vector<std::string> Paths;
        EXPECT_EQ(Unit->GetWatchPaths(Paths), Tamsel::TAMSEL_STATUS_OK);
        return Paths;
    }
    static void Activate(AssetBrowser& B) {
        B.show();
        QApplication::setActiveWindow(&B);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&B));
    }

    std::vector<std::unique_ptr<QTemporaryDir>> Folders;
    std::string Logged;  // standard error of the last step that captured it
    std::string Printed; // standard output of the same
};

} // namespace

TEST_F(Browser, ListsTheDrivesEachUseAdmits) {
    struct Case {
        const char* What;
        std::function<void()> LoadUnit;
        QStringList Import;
        QStringList Chooser;
        QString ChooserFolder;
    };
    const Case Cases[] = {
        {"Windows server", [&] { LoadWindows(); }, {"E:\\"}, {"D:\\"}, "\\Assets"},
        {"Windows Zirel",
         [&] { LoadWindows({}, "ZIREL"); },
         {"C:\\", "D:\\", "E:\\"},
         {"C:\\", "D:\\", "E:\\"},
         "\\Assets"},
        {"Linux server",
         [&] {
             UnitDef Def;
             Def.Drives = {DriveDef{"/", Folder({})}, DriveDef{"/mnt/Assets", Folder({})},
                           DriveDef{"/media/USB1", Folder({}), true}};
             Load(Def);
         },
         {"/mnt/Assets", "/media/USB1"},
         {"/mnt/Assets"},
         ""},
        {"Linux Zirel",
         [&] {
             UnitDef Def;
             Def.Type = "ZIREL";
             Def.Drives = {DriveDef{"/", Folder({})}, DriveDef{"/mnt/Assets", Folder({})}};
             Load(Def);
         },
         {"/", "/mnt/Assets"},
         {"/", "/mnt/Assets"},
         ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        C.LoadUnit();
        auto Import = Open();
        EXPECT_EQ(DriveTexts(*Import), C.Import);
        EXPECT_EQ(PathBox(*Import)->text(), "");
        auto Chooser = Open(true);
        EXPECT_EQ(DriveTexts(*Chooser), C.Chooser);
        EXPECT_EQ(PathBox(*Chooser)->text(), C.ChooserFolder);
        auto Folders = Open(false, true);
        EXPECT_EQ(DriveTexts(*Folders), C.Import);
        EXPECT_EQ(Logged, "");
    }
}

TEST_F(Browser, FormAsItOpens) {
    LoadWindows();
    auto Chooser = Open(true);
    EXPECT_FALSE(Chooser->isVisible());
    EXPECT_EQ(Chooser->windowTitle(), "Select Assets");
    EXPECT_FALSE(Chooser->windowIcon().isNull());
    EXPECT_EQ(Chooser->size(), QSize(640, 480));
    EXPECT_TRUE(Bar(*Chooser)->isHidden());
    EXPECT_EQ(Bar(*Chooser)->format(), "Ingesting - %p% complete");
    EXPECT_EQ(PathBox(*Chooser)->placeholderText(), "Path on drive");
    EXPECT_EQ(Child<QLineEdit>(*Chooser, "FilterBox")->placeholderText(), "Filter assets");
    EXPECT_EQ(Child<QPushButton>(*Chooser, "PathUpButton")->toolTip(), "Go to the previous folder");
    EXPECT_EQ(List(*Chooser)->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The chooser opened in D:\Assets.
    EXPECT_EQ(Rows(*Chooser), QStringList({"clip.mov"}));
    EXPECT_EQ(Row(*Chooser, "clip.mov")->type(), AssetBrowser::FileRow);
}

TEST_F(Browser, ListsByteOrderFoldersAmongFilesAndFilters) {
    LoadLinux({}, {"b.mov", "A.mov", "Show/", "c.mov", "Show/inner.mov", "a.MOV.txt", "notes.txt"});
    auto B = Open();
    EXPECT_EQ(Rows(*B), QStringList({"A.mov", "Show", "a.MOV.txt", "b.mov", "c.mov", "notes.txt"}));
    EXPECT_EQ(Row(*B, "Show")->type(), AssetBrowser::FolderRow);
    EXPECT_TRUE(Row(*B, "a.MOV.txt")->toolTip().contains("a.MOV.txt"));
    EXPECT_FALSE(Row(*B, "Show")->icon().isNull());
    EXPECT_TRUE(Row(*B, "A.mov")->icon().isNull());

    // Each keystroke writes one line per row; the rows without "mov" in any case hide.
    auto* Filter = Child<QLineEdit>(*B, "FilterBox");
    const std::string Lines = CaptureStdout([&] { QTest::keyClicks(Filter, "MOV"); });
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), '\n'), 3 * 6); // three keystrokes, six rows
    EXPECT_NE(Lines.find("Item notes.txtfalse\n"), std::string::npos);
    EXPECT_NE(Lines.rfind("Item a.MOV.txttrue\n"), std::string::npos);
    EXPECT_EQ(Rows(*B), QStringList({"A.mov", "a.MOV.txt", "b.mov", "c.mov"}));

    // The filter holds for the next listing, and a selected row stays selected.
    SelectRows(*B, {"b.mov"});
    ASSERT_EQ(Unit->DeleteAsset("/mnt/Assets/c.mov"), Tamsel::TAMSEL_STATUS_OK); // its file goes too
    TamselSim::ResetCallCounts();
    B->RefreshAll(); // the 2000 ms poll
    EXPECT_EQ(TamselSim::CallCount("GetDiskAssets"), 1);
    EXPECT_EQ(Rows(*B), QStringList({"A.mov", "a.MOV.txt", "b.mov"}));
    EXPECT_TRUE(Row(*B, "b.mov")->isSelected());
    Filter->clear();
    CaptureStdout([&] { QTest::keyClicks(Filter, "s"); });
    EXPECT_EQ(Rows(*B), QStringList({"Show", "notes.txt"}));
}

TEST_F(Browser, APollKeepsTheSelectionAndChangesOnlyTheRowsThatChanged) {
    std::set<std::string> Names; // the folder's entries, in byte order
    for (int I = 0; I < 200; ++I)
        Names.insert("clip" + std::to_string(1000 + I) + ".mov");
    LoadLinux({}, std::vector<std::string>(Names.begin(), Names.end()));
    auto B = Open();
    B->show();
    ASSERT_EQ(List(*B)->count(), 200);
    CaptureStdout([&] { Child<QLineEdit>(*B, "FilterBox")->setText("clip1"); });
    SelectRows(*B, {"clip1150.mov", "clip1003.mov"});
    List(*B)->scrollToItem(Row(*B, "clip1150.mov"));
    const int Scrolled = List(*B)->verticalScrollBar()->value();
    ASSERT_GT(Scrolled, 0);
    QListWidgetItem* Kept = Row(*B, "clip1150.mov");
    auto AllRows = [&] {
        QStringList Texts;
        for (int I = 0; I < List(*B)->count(); ++I)
            Texts << List(*B)->item(I)->text();
        return Texts;
    };
    auto Expected = [&] {
        QStringList Texts;
        for (const std::string& Name : Names)
            Texts << QString::fromStdString(Name);
        return Texts;
    };

    // An unchanged folder leaves the rows as they are, scrolled where they were.
    B->RefreshAll();
    EXPECT_EQ(Row(*B, "clip1150.mov"), Kept);
    EXPECT_EQ(List(*B)->verticalScrollBar()->value(), Scrolled);

    // Files renamed on the unit move to their places; the other rows stay
    // where they are, the filter holds for the new ones.
    const std::pair<const char*, const char*> Renames[] = {
        {"clip1000.mov", "zz.mov"},         // first to last
        {"clip1199.mov", "a.mov"},          // last to first
        {"clip1020.mov", "clip1020b.mov"},  // in place
        {"clip1003.mov", "clip1003.mov2"},  // a selected one: its name is no longer selected
        {"clip1150.mov", "clip1150.mov"},   // nothing
        {"clip1100.mov", "clip1100.mov.a"}, // right after a kept one
    };
    for (const auto& [From, To] : Renames) {
        SCOPED_TRACE(To);
        if (std::string(From) != To) {
            ASSERT_EQ(Unit->RenameAsset(std::string("/mnt/Assets/") + From, std::string("/mnt/Assets/") + To),
                      Tamsel::TAMSEL_STATUS_OK);
            Names.erase(From);
            Names.insert(To);
        }
        B->RefreshAll();
        EXPECT_EQ(AllRows(), Expected());
        EXPECT_EQ(Row(*B, "clip1150.mov"), Kept);
        EXPECT_EQ(List(*B)->verticalScrollBar()->value(), Scrolled);
        EXPECT_TRUE(Row(*B, To)->isHidden() == !QString(To).contains("clip1"));
    }
    QStringList Selected;
    for (QListWidgetItem* R : List(*B)->selectedItems())
        Selected << R->text();
    EXPECT_EQ(Selected, QStringList({"clip1150.mov"}));

    // Many files gone at once: the list is made anew, the selection kept.
    for (int I = 1030; I < 1150; ++I) {
        const std::string Name = "clip" + std::to_string(I) + ".mov";
        if (!Names.count(Name))
            continue; // renamed above
        ASSERT_EQ(Unit->DeleteAsset("/mnt/Assets/" + Name), Tamsel::TAMSEL_STATUS_OK);
        Names.erase(Name);
    }
    B->RefreshAll();
    EXPECT_EQ(AllRows(), Expected());
    ASSERT_EQ(List(*B)->selectedItems().size(), 1);
    EXPECT_EQ(List(*B)->selectedItems()[0]->text(), "clip1150.mov");
    EXPECT_TRUE(Row(*B, "zz.mov")->isHidden());
    EXPECT_FALSE(Row(*B, "clip1151.mov")->isHidden());
}

TEST_F(Browser, UpDoubleClickAndTheBuildersSetPath) {
    LoadLinux({"usb.mov"}, {"show1/sub/deep.mov", "show1/a.mov", "top.mov"});
    auto B = Open(true);
    B->SetPath("/mnt/Assets", "/show1/sub");
    EXPECT_EQ(PathBox(*B)->text(), "/show1/sub");
    EXPECT_EQ(Rows(*B), QStringList({"deep.mov"}));

    auto* Up = Child<QPushButton>(*B, "PathUpButton");
    QTest::mouseClick(Up, Qt::LeftButton);
    EXPECT_EQ(PathBox(*B)->text(), "/show1");
    EXPECT_EQ(Rows(*B), QStringList({"a.mov", "sub"}));
    QTest::mouseClick(Up, Qt::LeftButton);
    EXPECT_EQ(PathBox(*B)->text(), "");
    EXPECT_EQ(Rows(*B), QStringList({"show1", "top.mov"}));
    TamselSim::ResetCallCounts();
    QTest::mouseClick(Up, Qt::LeftButton);
    EXPECT_EQ(PathBox(*B)->text(), "");
    EXPECT_EQ(TamselSim::CallCount("GetDiskAssets"), 0);

    // A folder typed without a leading separator is as far below the top.
    Activate(*B);
    PathBox(*B)->setFocus();
    QTest::keyClicks(PathBox(*B), "show1/sub");
    QTest::keyClick(PathBox(*B), Qt::Key_Return);
    ASSERT_EQ(Rows(*B), QStringList({"deep.mov"}));
    for (const QString Folder : {"show1", ""}) {
        QTest::mouseClick(Up, Qt::LeftButton);
        EXPECT_EQ(PathBox(*B)->text(), Folder);
    }
    EXPECT_EQ(Rows(*B), QStringList({"show1", "top.mov"}));

    // A folder opens on a double click; a file is chosen.
    B->show();
    DoubleClick(*B, "show1");
    EXPECT_EQ(PathBox(*B)->text(), "/show1");
    QSignalSpy Chosen(B.get(), &AssetBrowser::ItemsChosen);
    DoubleClick(*B, "a.mov");
    ASSERT_EQ(Chosen.count(), 1);
    EXPECT_EQ(Chosen.at(0).at(0).toStringList(), QStringList({"/mnt/Assets/show1/a.mov"}));
    EXPECT_TRUE(B->IngestNames.count("a.mov"));

    // A drive the browser does not list keeps the drive it has.
    B->SetPath("/media/USB1", "");
    EXPECT_EQ(Drives(*B)->currentText(), "/mnt/Assets");
    EXPECT_EQ(Rows(*B), QStringList({"show1", "top.mov"}));

    // The operator's pick of a drive opens its top folder.
    auto Import = Open();
    Import->SetPath("/mnt/Assets", "show1");
    PickDrive(*Import, "/media/USB1");
    EXPECT_EQ(PathBox(*Import)->text(), "");
    EXPECT_EQ(Rows(*Import), QStringList({"usb.mov"}));
}

TEST_F(Browser, FullPathsOnWindowsAndLinuxUnits) {
    LoadWindows();
    auto Windows = Open(true);
    PathBox(*Windows)->setText("\\Assets\\");
    EXPECT_EQ(Windows->GetItemPath(Row(*Windows, "clip.mov")), "D:\\Assets\\clip.mov");
    EXPECT_EQ(Windows->GetItemPath(nullptr), "D:\\Assets\\");

    LoadLinux({}, {"clip.mov"});
    auto Linux = Open(true);
    EXPECT_EQ(Linux->GetItemPath(Row(*Linux, "clip.mov")), "/mnt/Assets/clip.mov");
}

TEST_F(Browser, FolderChooserSendsTheSelectedFoldersOrTheOneShown) {
    LoadLinux({"Show/", "Other/", "clip.mov"});
    auto B = Open(false, true);
    PickDrive(*B, "/media/USB1");
    EXPECT_EQ(Rows(*B), QStringList({"Other", "Show"}));
    EXPECT_EQ(ClickSelect(*B), QList<QStringList>({{"/media/USB1/"}}));
    SelectRows(*B, {"Show", "Other"});
    B->show();
    EXPECT_EQ(ClickSelect(*B), QList<QStringList>({{"/media/USB1/Show", "/media/USB1/Other"}}));
    EXPECT_TRUE(B->isVisible()); // choosing does not close it
}

TEST_F(Browser, ImportsTheChosenFilesAndFollowsTheirIngest) {
    UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Folder({"Later/"})},
                  DriveDef{"/media/USB1", Folder({"Show/", "clip.mov", "extra.mov"}), true}};
    Def.WatchPaths = {"/mnt/Assets", "/mnt/Assets/Later"}; // the first receives the files
    Load(Def);
    auto B = Open();
    PickDrive(*B, "/media/USB1");
    // The view answers ItemsChosen so.
    QObject::connect(B.get(), &AssetBrowser::ItemsChosen, B.get(), &AssetBrowser::PerformImport);

    SelectRows(*B, {"Show", "clip.mov"});
    TamselSim::ResetCallCounts();
    EXPECT_EQ(ClickSelect(*B), QList<QStringList>({{"/media/USB1/clip.mov"}}));
    EXPECT_EQ(Printed, "Ingesting asset at \"/media/USB1/clip.mov\".\n");
    EXPECT_EQ(TamselSim::CallCount("InstallAsset"), 1);
    EXPECT_EQ(Listed("/mnt/Assets/clip.mov").Status, Tamsel::TAMSEL_ASSETSTATE_INGESTING);
    EXPECT_EQ(B->IngestNames, std::unordered_set<std::string>({"clip.mov"}));

    // The bar follows the ingest tick by tick and hides when it is complete.
    for (int Percent : {0, 20, 40, 60, 80}) {
        FeedProgress(*B);
        EXPECT_FALSE(Bar(*B)->isHidden()) << Percent;
        EXPECT_EQ(Bar(*B)->value(), Percent);
        TamselSim::Advance(100);
    }
    FeedProgress(*B);
    EXPECT_EQ(Listed("/mnt/Assets/clip.mov").Status, Tamsel::TAMSEL_ASSETSTATE_READY);
    EXPECT_EQ(Bar(*B)->value(), 100);
    EXPECT_TRUE(Bar(*B)->isHidden());
    EXPECT_TRUE(B->IngestNames.empty());

    // Nothing selected sends an empty list, and nothing is ingested.
    List(*B)->clearSelection();
    TamselSim::ResetCallCounts();
    EXPECT_EQ(ClickSelect(*B), QList<QStringList>({QStringList()}));
    EXPECT_EQ(TamselSim::CallCount("InstallAsset"), 0);
}

TEST_F(Browser, AnIngestEndingInErrorNoLongerHoldsTheBar) {
    LoadLinux({"good.mov", "bad.mov"}, {});
    ASSERT_TRUE(TamselSim::FailNextIngests(UnitGUID, 1));
    auto B = Open();
    PickDrive(*B, "/media/USB1");
    SelectRows(*B, {"bad.mov", "good.mov"});
    CaptureStdout([&] { B->PerformImport(); });
    TamselSim::Advance(300); // bad.mov fails at its third tick
    ASSERT_EQ(Listed("/mnt/Assets/bad.mov").Status, Tamsel::TAMSEL_ASSETSTATE_ERROR);
    FeedProgress(*B);
    EXPECT_TRUE(ContainsMatch(Logged, "WARNING: .*UpdateIngestProgress:.*bad.mov"));
    EXPECT_EQ(B->IngestNames, std::unordered_set<std::string>({"good.mov"}));
    EXPECT_EQ(Bar(*B)->value(), 60);
    TamselSim::Advance(200);
    FeedProgress(*B);
    EXPECT_TRUE(Bar(*B)->isHidden());
    EXPECT_TRUE(B->IngestNames.empty());
}

TEST_F(Browser, RemembersAndForgetsProgressAsTheAssetListGoes) {
    LoadLinux({});
    auto B = Open();
    B->IngestNames = {"a.mov", "b.mov"};
    auto Put = [&](const char* Path, int64_t Total, int64_t Current) {
        Tamsel::Asset A{};
        A.FullPath = Path;
        A.TotalSize = Total;
        A.CurrentSize = Current;
        A.Status = Tamsel::TAMSEL_ASSETSTATE_INGESTING;
        ASSERT_TRUE(TamselSim::PutAsset(UnitGUID, A));
    };
    // Not yet listed: the bar hides and the names are forgotten.
    FeedProgress(*B);
    EXPECT_TRUE(Bar(*B)->isHidden());
    EXPECT_TRUE(B->IngestNames.empty());

    B->IngestNames = {"a.mov", "b.mov"};
    Put("/mnt/Assets/a.mov", 100, 50);
    Put("/mnt/Assets/b.mov", 300, 150);
    FeedProgress(*B);
    EXPECT_EQ(Bar(*B)->value(), 50);
    EXPECT_FALSE(Bar(*B)->isHidden());
    // More copied than the file holds counts as the whole file.
    Put("/mnt/Assets/b.mov", 300, 3000);
    FeedProgress(*B);
    EXPECT_EQ(Bar(*B)->value(), 87);
    Put("/mnt/Assets/a.mov", 100, 100);
    FeedProgress(*B);
    EXPECT_TRUE(Bar(*B)->isHidden());
    EXPECT_TRUE(B->IngestNames.empty());
}

TEST_F(Browser, NoDriveMeansNoPathAndNothingSent) {
    // The import browser of a Windows server with C and D alone admits none.
    UnitDef Def;
    Def.OS = "WINDOWS";
    Def.Type = "SERVER_PENTO";
    Def.Drives = {DriveDef{"C:\\", Folder({"x.mov"})}, DriveDef{"D:\\", Folder({"Media/x.mov"})}};
    Def.WatchPaths = {"D:\\Media"};
    Load(Def);
    TamselSim::ResetCallCounts();
    auto Import = Open();
    EXPECT_TRUE(DriveTexts(*Import).isEmpty());
    EXPECT_EQ(TamselSim::CallCount("GetDiskAssets"), 0);
    EXPECT_EQ(Import->GetItemPath(nullptr), "");
    QObject::connect(Import.get(), &AssetBrowser::ItemsChosen, Import.get(), &AssetBrowser::PerformImport);
    EXPECT_TRUE(ClickSelect(*Import).isEmpty());
    EXPECT_TRUE(ContainsMatch(Logged, "WARNING: .*No drive"));
    Logged = CaptureStderr([&] { Import->PerformImport(); });
    EXPECT_TRUE(ContainsMatch(Logged, "WARNING: .*No drive"));
    EXPECT_EQ(TamselSim::CallCount("InstallAsset"), 0);

    auto Folders = Open(false, true);
    EXPECT_TRUE(ClickSelect(*Folders).isEmpty());

    // Drives that cannot be fetched for a moment are no drive gone: the
    // drive chosen and its rows stay.
    LoadLinux({"clip.mov"});
    auto B = Open();
    PickDrive(*B, "/media/USB1");
    SelectRows(*B, {"clip.mov"});
    TamselSim::FailNextCalls("GetDisks", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Logged = CaptureStderr([&] { B->RefreshAll(); });
    EXPECT_TRUE(ContainsMatch(Logged, "ERROR: .*RefreshDrives:.*Unable to fetch drives!"));
    EXPECT_EQ(DriveTexts(*B), QStringList({"/mnt/Assets", "/media/USB1"}));
    EXPECT_EQ(Rows(*B), QStringList({"clip.mov"}));
    EXPECT_EQ(ClickSelect(*B), QList<QStringList>({{"/media/USB1/clip.mov"}}));
    B->RefreshAll();
    EXPECT_EQ(Drives(*B)->currentText(), "/media/USB1");
}

TEST_F(Browser, AFailedListingOrUnitTypeKeepsOrEmptiesWhatIsShown) {
    LoadLinux({"Show/inner.mov", "a.mov", "b.mov"});
    auto B = Open();
    PickDrive(*B, "/media/USB1");
    SelectRows(*B, {"b.mov"});

    // A listing the unit refuses changes nothing.
    TamselSim::FailNextCalls("GetDiskAssets", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Logged = CaptureStderr([&] { B->RefreshAll(); });
    EXPECT_EQ(Rows(*B), QStringList({"Show", "a.mov", "b.mov"}));
    EXPECT_TRUE(Row(*B, "b.mov")->isSelected());
    B->RefreshAll();
    EXPECT_EQ(Rows(*B), QStringList({"Show", "a.mov", "b.mov"}));

    // A unit that cannot say its type keeps the drives and the list shown.
    TamselSim::FailNextCalls("GetUnitType", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Logged = CaptureStderr([&] { B->RefreshAll(); });
    EXPECT_TRUE(ContainsMatch(Logged, "ERROR: .*RefreshDrives:.*Unable to determine unit type!"));
    EXPECT_EQ(Drives(*B)->currentText(), "/media/USB1");
    EXPECT_EQ(Rows(*B), QStringList({"Show", "a.mov", "b.mov"}));
}

// A unit off the network for a moment (a reboot) leaves the drive, the
// folder and the selection as they were, each failure logged once; back on
// the network the same folder of the same drive is listed, not the folder of
// that name on another drive.
TEST_F(Browser, AUnitOffTheNetworkForAMomentKeepsWhatIsShown) {
    LoadLinux({"Incoming/Trailer.mp4", "Other.mp4"}, {"Incoming/Elsewhere.mp4"});
    auto B = Open();
    PickDrive(*B, "/media/USB1");
    B->show();
    DoubleClick(*B, "Incoming");
    SelectRows(*B, {"Trailer.mp4"});

    TamselSim::SetOnline(UnitGUID, false);
    Logged = CaptureStderr([&] {
        for (int Poll = 0; Poll < 3; ++Poll)
            B->RefreshAll();
    });
    EXPECT_TRUE(ContainsMatch(Logged, "^TamselUI: ERROR: .*Unable to fetch drives!\n"
                                      "TamselUI: WARNING: .*Unable to list the folder \"/Incoming\" of drive "
                                      "/media/USB1, got code [0-9]+; still showing \"/Incoming\"\n$"))
        << Logged;
    const auto Kept = [&](const char* When) {
        EXPECT_EQ(DriveTexts(*B), QStringList({"/mnt/Assets", "/media/USB1"})) << When;
        EXPECT_EQ(Drives(*B)->currentText(), "/media/USB1") << When;
        EXPECT_EQ(PathBox(*B)->text(), "/Incoming") << When;
        EXPECT_EQ(Rows(*B), QStringList({"Trailer.mp4"})) << When;
        EXPECT_TRUE(Row(*B, "Trailer.mp4")->isSelected()) << When;
    };
    Kept("offline");

    TamselSim::SetOnline(UnitGUID, true);
    ASSERT_TRUE(Registered()->Reconnect(""));
    Logged = CaptureStderr([&] { B->RefreshAll(); });
    EXPECT_EQ(Logged, "");
    Kept("back");
    EXPECT_EQ(ClickSelect(*B), QList<QStringList>({{"/media/USB1/Incoming/Trailer.mp4"}}));
}

TEST_F(Browser, TypedFoldersLeavingTheDriveAreRefusedBeforeAnyCall) {
    LoadWindows({"Import/Sponsor.mp4", "Import/Deep/"});
    auto B = Open();
    Activate(*B);
    QLineEdit* Path = PathBox(*B);
    // Return in the folder box lists the typed folder.
    Path->setFocus();
    QTest::keyClicks(Path, "Import");
    QSignalSpy Chosen(B.get(), &AssetBrowser::ItemsChosen);
    QTest::keyClick(Path, Qt::Key_Return);
    EXPECT_EQ(Rows(*B), QStringList({"Deep", "Sponsor.mp4"}));
    EXPECT_EQ(Chosen.count(), 0);

    for (const char* Typed : {"..\\..", "Import/../..", "C:\\Windows", "\\\\server\\share", "Import\\...\\..", "..."}) {
        SCOPED_TRACE(Typed);
        Path->setFocus(); // Select took it
        Path->setText(Typed);
        TamselSim::ResetCallCounts();
        Logged = CaptureStderr([&] { QTest::keyClick(Path, Qt::Key_Return); });
        EXPECT_EQ(TamselSim::CallCount("GetDiskAssets"), 0);
        EXPECT_TRUE(ContainsMatch(Logged, "WARNING: .*Refusing the folder"));
        EXPECT_EQ(Path->text(), "Import");
        EXPECT_EQ(Rows(*B), QStringList({"Deep", "Sponsor.mp4"}));

        // Typed and chosen without Return: the paths are those of the folder
        // shown, and the box keeps what was typed.
        Path->setText(Typed);
        SelectRows(*B, {"Sponsor.mp4"});
        EXPECT_EQ(ClickSelect(*B), QList<QStringList>({{"E:\\Import\\Sponsor.mp4"}}));
        EXPECT_EQ(Path->text(), Typed);
        Path->setText("Import");
    }
    // Return outside the folder box chooses.
    Chosen.clear();
    List(*B)->setFocus();
    QTest::keyClick(List(*B), Qt::Key_Return);
    ASSERT_EQ(Chosen.count(), 1);
    EXPECT_EQ(Chosen.at(0).at(0).toStringList(), QStringList({"E:\\Import\\Sponsor.mp4"}));

    // ".." that climbs back out of a folder entered stays on the drive.
    Path->setFocus();
    Path->setText("\\Import\\Deep\\..");
    Logged = CaptureStderr([&] { QTest::keyClick(Path, Qt::Key_Return); });
    EXPECT_EQ(Logged, "");
    EXPECT_EQ(Path->text(), "\\Import");
    EXPECT_EQ(Rows(*B), QStringList({"Deep", "Sponsor.mp4"}));
}

// Escape and Return in the open drive list close it or pick a drive there:
// the browser neither hides nor chooses.
TEST_F(Browser, AnOpenDriveListTakesEscapeAndReturn) {
    LoadLinux({});
    auto B = Open();
    QSignalSpy Closed(B.get(), &AssetBrowser::CloseClicked);
    QSignalSpy Chosen(B.get(), &AssetBrowser::ItemsChosen);
    Activate(*B);
    auto* Drives = Child<QComboBox>(*B, "DriveChoice");
    for (const Qt::Key Key : {Qt::Key_Escape, Qt::Key_Return}) {
        Drives->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Drives->view()->window()));
        CaptureStderr([&] { QTest::keyClick(Drives->view(), Key); });
        EXPECT_FALSE(Drives->view()->isVisible()) << Key;
        EXPECT_TRUE(B->isVisible()) << Key;
    }
    EXPECT_EQ(Closed.count(), 0);
    EXPECT_EQ(Chosen.count(), 0);
}

TEST_F(Browser, EscapeAndCloseHideItAndReportIt) {
    LoadLinux({});
    auto B = Open();
    QSignalSpy Closed(B.get(), &AssetBrowser::CloseClicked);
    Activate(*B);
    QTest::keyClick(B.get(), Qt::Key_Escape);
    EXPECT_FALSE(B->isVisible());
    EXPECT_EQ(Closed.count(), 1);
    B->show();
    QTest::mouseClick(Child<QPushButton>(*B, "CloseButton"), Qt::LeftButton);
    EXPECT_FALSE(B->isVisible());
    EXPECT_EQ(Closed.count(), 2);
    // The poll goes on while hidden (every 2000 ms; hurried here).
    auto* Poll = B->findChild<QTimer*>();
    ASSERT_NE(Poll, nullptr);
    EXPECT_EQ(Poll->interval(), 2000);
    EXPECT_TRUE(Poll->isActive());
    Poll->setInterval(1);
    TamselSim::ResetCallCounts();
    EXPECT_TRUE(QTest::qWaitFor([] { return TamselSim::CallCount("GetDiskAssets") >= 2; }));
    EXPECT_GE(TamselSim::CallCount("GetDisks"), 2);
}

TEST_F(Browser, WatchPathsAndIngestsTheUnitRefuses) {
    LoadLinux({"a.mov", "b.mov"});
    auto B = Open();
    PickDrive(*B, "/media/USB1");
    SelectRows(*B, {"a.mov", "b.mov"});

    TamselSim::FailNextCalls("GetWatchPaths", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Logged = CaptureStderr([&] { B->PerformImport(); });
    EXPECT_TRUE(ContainsMatch(Logged, "ERROR: .*PerformImport:.*Failed to fetch watch paths!"));
    EXPECT_TRUE(B->IngestNames.empty());

    ASSERT_EQ(Unit->DeleteWatchPath("/mnt/Assets"), Tamsel::TAMSEL_STATUS_OK);
    TamselSim::ResetCallCounts();
    Logged = CaptureStderr([&] { B->PerformImport(); });
    EXPECT_TRUE(ContainsMatch(Logged, "WARNING: .*PerformImport:.*No watch paths set, ignoring asset import request"));
    EXPECT_EQ(TamselSim::CallCount("InstallAsset"), 0);
    EXPECT_TRUE(B->IngestNames.empty());

    // One of two ingests refused: the other goes on, both names are remembered.
    ASSERT_EQ(Unit->AddWatchPath("/mnt/Assets"), Tamsel::TAMSEL_STATUS_OK);
    TamselSim::FailNextCalls("InstallAsset", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Logged = CaptureStderr([&] { Printed = CaptureStdout([&] { B->PerformImport(); }); });
    EXPECT_EQ(Logged, "Error ingesting asset /media/USB1/a.mov\n");
    EXPECT_EQ(Printed, "Ingesting asset at \"/media/USB1/a.mov\".\nIngesting asset at \"/media/USB1/b.mov\".\n");
    EXPECT_EQ(Listed("/mnt/Assets/b.mov").Status, Tamsel::TAMSEL_ASSETSTATE_INGESTING);
    EXPECT_EQ(B->IngestNames, std::unordered_set<std::string>({"a.mov", "b.mov"}));
}

TEST_F(Browser, WithoutASessionItStaysABareForm) {
    LoadLinux({"a.mov"});
    TamselSim::ResetCallCounts();
    auto NoUnit = std::make_unique<AssetBrowser>("no-such-guid", false, false);
    EXPECT_TRUE(NoUnit->windowIcon().isNull());
    EXPECT_TRUE(DriveTexts(*NoUnit).isEmpty());
    EXPECT_EQ(NoUnit->HostOS, "");
    EXPECT_FALSE(Bar(*NoUnit)->isHidden());
    EXPECT_TRUE(NoUnit->findChildren<QTimer*>().isEmpty());
    EXPECT_EQ(TamselSim::CallCount("GetDisks") + TamselSim::CallCount("GetDiskAssets"), 0);
    // Its buttons do nothing.
    QSignalSpy Closed(NoUnit.get(), &AssetBrowser::CloseClicked);
    QTest::mouseClick(Child<QPushButton>(*NoUnit, "CloseButton"), Qt::LeftButton);
    EXPECT_EQ(Closed.count(), 0);
}

// Rows the filter hides stay selected for when they show again, but are
// neither chosen nor imported meanwhile.
TEST_F(Browser, OnlyTheSelectedRowsTheFilterShowsAreChosen) {
    LoadLinux({"Trailer.mp4", "Teaser.mp4", "Show/"});
    auto B = Open();
    PickDrive(*B, "/media/USB1");
    QObject::connect(B.get(), &AssetBrowser::ItemsChosen, B.get(), &AssetBrowser::PerformImport);
    Activate(*B);
    SelectRows(*B, {"Trailer.mp4", "Teaser.mp4"});
    auto* Filter = Child<QLineEdit>(*B, "FilterBox");
    Filter->setFocus();
    CaptureStdout([&] { QTest::keyClicks(Filter, "zzz"); });
    ASSERT_TRUE(Rows(*B).isEmpty());

    QSignalSpy Chosen(B.get(), &AssetBrowser::ItemsChosen);
    TamselSim::ResetCallCounts();
    Printed = CaptureStdout([&] { QTest::keyClick(Filter, Qt::Key_Return); });
    ASSERT_EQ(Chosen.count(), 1);
    EXPECT_EQ(Chosen.at(0).at(0).toStringList(), QStringList());
    EXPECT_EQ(TamselSim::CallCount("InstallAsset"), 0);
    EXPECT_EQ(Printed, "");
    EXPECT_TRUE(B->IngestNames.empty());

    // Shown again, the rows are still selected; only those shown are taken.
    Filter->clear();
    CaptureStdout([&] { QTest::keyClicks(Filter, "tea"); });
    EXPECT_EQ(ClickSelect(*B), QList<QStringList>({{"/media/USB1/Teaser.mp4"}}));
    EXPECT_EQ(Printed, "Ingesting asset at \"/media/USB1/Teaser.mp4\".\n");
    EXPECT_EQ(TamselSim::CallCount("InstallAsset"), 1);
    EXPECT_TRUE(Row(*B, "Trailer.mp4")->isSelected());

    // The folder chooser with its selected folder hidden chooses nothing,
    // not the folder shown; without a selection it chooses the folder shown.
    auto Folders = Open(false, true);
    PickDrive(*Folders, "/media/USB1");
    SelectRows(*Folders, {"Show"});
    CaptureStdout([&] { Child<QLineEdit>(*Folders, "FilterBox")->setText("zzz"); });
    EXPECT_EQ(ClickSelect(*Folders), QList<QStringList>());
    List(*Folders)->clearSelection();
    EXPECT_EQ(ClickSelect(*Folders), QList<QStringList>({{"/media/USB1/"}}));
}

// The list, the paths chosen from it and the folder box always agree on the
// folder shown; what the operator is typing is left alone by the poll.
TEST_F(Browser, AFailedListingLeavesTheFolderShownInTheBox) {
    LoadLinux({"Incoming/Trailer.mp4", "Other.mp4"});
    auto B = Open();
    PickDrive(*B, "/media/USB1");
    Activate(*B);
    DoubleClick(*B, "Incoming");
    QLineEdit* Path = PathBox(*B);
    ASSERT_EQ(Path->text(), "/Incoming");

    Path->setFocus();
    Path->selectAll();
    QTest::keyClicks(Path, "/Incomin");
    Logged = CaptureStderr([&] { QTest::keyClick(Path, Qt::Key_Return); });
    EXPECT_TRUE(ContainsMatch(Logged, "WARNING: .*Unable to list the folder \"/Incomin\" of drive /media/USB1"))
        << Logged;
    EXPECT_EQ(Path->text(), "/Incoming");
    EXPECT_EQ(Rows(*B), QStringList({"Trailer.mp4"}));
    SelectRows(*B, {"Trailer.mp4"});
    EXPECT_EQ(ClickSelect(*B), QList<QStringList>({{"/media/USB1/Incoming/Trailer.mp4"}}));
    // A drive whose listing fails: back to the drive shown.
    TamselSim::FailNextCalls("GetDiskAssets", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Logged = CaptureStderr([&] {
        // Picked once (PickDrive would go on picking until it stays).
        Drives(*B)->setFocus();
        QTest::keyClick(Drives(*B), Qt::Key_Up);
    });
    EXPECT_TRUE(ContainsMatch(Logged, "WARNING: .*Unable to list the folder \"\" of drive /mnt/Assets")) << Logged;
    EXPECT_EQ(Drives(*B)->currentText(), "/media/USB1");
    EXPECT_EQ(Path->text(), "/Incoming");
    EXPECT_EQ(Rows(*B), QStringList({"Trailer.mp4"}));

    // Typing, not yet listed: the poll lists the folder shown and leaves the
    // box as typed, even a folder it would refuse.
    for (const char* Typed : {"/Inc", "/Inc/../../.."}) {
        SCOPED_TRACE(Typed);
        Path->setFocus();
        Path->selectAll();
        QTest::keyClicks(Path, Typed);
        TamselSim::ResetCallCounts();
        Logged = CaptureStderr([&] { B->RefreshAll(); });
        EXPECT_EQ(Logged, "");
        EXPECT_EQ(Path->text(), Typed);
        EXPECT_EQ(TamselSim::CallCount("GetDiskAssets"), 1);
        EXPECT_EQ(Rows(*B), QStringList({"Trailer.mp4"}));
        EXPECT_EQ(ClickSelect(*B), QList<QStringList>({{"/media/USB1/Incoming/Trailer.mp4"}}));
    }

    // A lasting failure is logged when it appears, not at every poll.
    const auto Failures = [&] {
        int Count = 0;
        for (size_t At = Logged.find("Unable to list"); At != std::string::npos;
             At = Logged.find("Unable to list", At + 1))
            ++Count;
        return Count;
    };
    TamselSim::FailNextCalls("GetDiskAssets", 3, Tamsel::TAMSEL_STATUS_FAILED);
    Logged = CaptureStderr([&] {
        for (int Poll = 0; Poll < 3; ++Poll)
            B->RefreshAll();
    });
    EXPECT_EQ(Failures(), 1) << Logged;
    EXPECT_TRUE(ContainsMatch(Logged, "WARNING: .*Unable to list the folder \"/Incoming\""));
    Logged = CaptureStderr([&] { B->RefreshAll(); });
    EXPECT_EQ(Logged, "");
    TamselSim::FailNextCalls("GetDiskAssets", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Logged = CaptureStderr([&] { B->RefreshAll(); });
    EXPECT_EQ(Failures(), 1) << Logged;
    EXPECT_EQ(Path->text(), "/Inc/../../..");
}

// Names on the unit's drive that are not UTF-8 show as Latin-1, and the
// folders open and the files import by the bytes the unit gave.
TEST_F(Browser, NamesThatAreNotUtf8OpenAndImportAsTheUnitGaveThem) {
    const std::string Usb = Folder({"Caf\xc3\xa9.mp4"});
    const std::string Latin1Folder = Usb + "/Dossier_\xe9t\xe9";
    ASSERT_EQ(mkdir(Latin1Folder.c_str(), 0755), 0);
    {
        std::ofstream File(Latin1Folder + "/Caf\xe9_latin1.mp4");
        File << std::string(1000, 'x');
    }
    const std::string Assets = Folder({});
    UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Assets}, DriveDef{"/media/USB1", Usb, true}};
    Load(Def);
    auto B = Open();
    PickDrive(*B, "/media/USB1");
    QObject::connect(B.get(), &AssetBrowser::ItemsChosen, B.get(), &AssetBrowser::PerformImport);
    const QString FolderText = QString::fromLatin1("Dossier_\xe9t\xe9");
    const QString FileText = QString::fromLatin1("Caf\xe9_latin1.mp4");
    EXPECT_EQ(Rows(*B), QStringList({QString::fromUtf8("Caf\xc3\xa9.mp4"), FolderText}));

    B->show();
    DoubleClick(*B, FolderText);
    EXPECT_EQ(PathBox(*B)->text(), "/" + FolderText);
    ASSERT_EQ(Rows(*B), QStringList({FileText}));
    // Return in the untouched box lists the same folder again.
    Logged = CaptureStderr([&] { emit PathBox(*B)->returnPressed(); });
    EXPECT_EQ(Logged, "");
    ASSERT_EQ(Rows(*B), QStringList({FileText}));

    SelectRows(*B, {FileText});
    B->RefreshAll();
    EXPECT_TRUE(Row(*B, FileText)->isSelected());
    const std::string Source = "/media/USB1/Dossier_\xe9t\xe9/Caf\xe9_latin1.mp4";
    const QList<QStringList> Chosen = ClickSelect(*B);
    ASSERT_EQ(Chosen.size(), 1);
    ASSERT_EQ(Chosen[0].size(), 1);
    EXPECT_EQ(AssetPaths::PathBytes(Chosen[0][0]), Source);
    EXPECT_EQ(Printed, "Ingesting asset at \"" + Source + "\".\n");
    EXPECT_EQ(Logged, "");
    EXPECT_EQ(Listed("/mnt/Assets/Caf\xe9_latin1.mp4").Status, Tamsel::TAMSEL_ASSETSTATE_INGESTING);
    EXPECT_EQ(B->IngestNames, std::unordered_set<std::string>({"Caf\xe9_latin1.mp4"}));
    FeedProgress(*B);
    EXPECT_FALSE(Bar(*B)->isHidden());

    QTest::mouseClick(Child<QPushButton>(*B, "PathUpButton"), Qt::LeftButton);
    EXPECT_EQ(PathBox(*B)->text(), "");
    EXPECT_EQ(Rows(*B).size(), 2);

    // Qt cannot name these files to remove them with their folders.
    std::filesystem::remove_all(Latin1Folder);
    std::filesystem::remove(Assets + "/Caf\xe9_latin1.mp4");
}

// A folder typed below or above one named in Latin-1, the rest of the box as
// shown, is listed by the unit's bytes of that name; the box shows each name
// of the folder as the list does.
TEST_F(Browser, FoldersTypedAroundALatin1NameKeepItsBytes) {
    const std::string Usb = Folder({"Caf\xc3\xa9/"});
    const std::string Latin1Folder = Usb + "/Caf\xc3\xa9/Dossier_\xe9t\xe9";
    ASSERT_EQ(mkdir(Latin1Folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((Latin1Folder + "/Sub").c_str(), 0755), 0);
    {
        std::ofstream File(Latin1Folder + "/Sub/clip.mp4");
        File << "xx";
    }
    UnitDef Def;
    Def.Drives = {DriveDef{"/mnt/Assets", Folder({})}, DriveDef{"/media/USB1", Usb, true}};
    Load(Def);
    auto B = Open();
    PickDrive(*B, "/media/USB1");
    Activate(*B);
    DoubleClick(*B, QString::fromUtf8("Café"));
    DoubleClick(*B, QString::fromLatin1("Dossier_\xe9t\xe9"));
    QLineEdit* Path = PathBox(*B);
    EXPECT_EQ(Path->text(), QString::fromUtf8("/Café/Dossier_été"));
    ASSERT_EQ(Rows(*B), QStringList({"Sub"}));

    Path->setFocus();
    Path->end(false);
    QTest::keyClicks(Path, "/Sub");
    Logged = CaptureStderr([&] { QTest::keyClick(Path, Qt::Key_Return); });
    EXPECT_EQ(Logged, "");
    EXPECT_EQ(Rows(*B), QStringList({"clip.mp4"}));
    SelectRows(*B, {"clip.mp4"});
    const QList<QStringList> Chosen = ClickSelect(*B);
    ASSERT_EQ(Chosen.size(), 1);
    EXPECT_EQ(AssetPaths::PathBytes(Chosen[0].value(0)), "/media/USB1/Caf\xc3\xa9/Dossier_\xe9t\xe9/Sub/clip.mp4");

    Path->setFocus();
    Path->end(false);
    for (int Key = 0; Key < 4; ++Key)
        QTest::keyClick(Path, Qt::Key_Backspace);
    Logged = CaptureStderr([&] { QTest::keyClick(Path, Qt::Key_Return); });
    EXPECT_EQ(Logged, "");
    EXPECT_EQ(Rows(*B), QStringList({"Sub"}));

    // Qt cannot name these files to remove them with their folders.
    std::filesystem::remove_all(Latin1Folder);
}

// A drive ejected while shown gives way to the drive the box then holds,
// listed from its top folder, never at a folder of the same name there; a
// folder being typed stays in the box.
TEST_F(Browser, AnEjectedDriveGivesWayToTheTopOfTheNext) {
    for (const bool Typing : {false, true}) {
        SCOPED_TRACE(Typing);
        LoadLinux({"Incoming/Trailer.mp4", "Other.mp4"}, {"Incoming/Elsewhere.mp4", "top.mov"});
        auto B = Open();
        PickDrive(*B, "/media/USB1");
        Activate(*B);
        DoubleClick(*B, "Incoming");
        SelectRows(*B, {"Trailer.mp4"});
        if (Typing) {
            PathBox(*B)->setFocus();
            PathBox(*B)->selectAll();
            QTest::keyClicks(PathBox(*B), "/Inc");
        }
        ASSERT_EQ(Unit->EjectDisk("/media/USB1"), Tamsel::TAMSEL_STATUS_OK);
        Logged = CaptureStderr([&] { B->RefreshAll(); });
        EXPECT_TRUE(ContainsMatch(Logged, "WARNING: .*The drive /media/USB1 is no longer listed; showing the top "
                                          "folder of /mnt/Assets\n"))
            << Logged;
        EXPECT_EQ(Drives(*B)->currentText(), "/mnt/Assets");
        EXPECT_EQ(Rows(*B), QStringList({"Incoming", "top.mov"}));
        EXPECT_EQ(PathBox(*B)->text(), Typing ? "/Inc" : "");
        List(*B)->selectAll();
        EXPECT_EQ(ClickSelect(*B), QList<QStringList>({{"/mnt/Assets/top.mov"}}));
        Logged = CaptureStderr([&] { B->RefreshAll(); });
        EXPECT_EQ(Logged, "");
    }
    // The last drive ejected: nothing is listed, or chosen.
    UnitDef Def;
    Def.Drives = {DriveDef{"/", Folder({})}, DriveDef{"/media/USB1", Folder({"Show/"}), true}};
    Def.WatchPaths = {"/"};
    Load(Def);
    auto B = Open(false, true);
    ASSERT_EQ(Rows(*B), QStringList({"Show"}));
    Activate(*B);
    DoubleClick(*B, "Show");
    ASSERT_EQ(PathBox(*B)->text(), "/Show");
    ASSERT_EQ(Unit->EjectDisk("/media/USB1"), Tamsel::TAMSEL_STATUS_OK);
    Logged = CaptureStderr([&] { B->RefreshAll(); });
    EXPECT_TRUE(ContainsMatch(Logged, "WARNING: .*The drive /media/USB1 is no longer listed; no drive is left\n"))
        << Logged;
    EXPECT_TRUE(DriveTexts(*B).isEmpty());
    EXPECT_TRUE(Rows(*B).isEmpty());
    EXPECT_TRUE(ClickSelect(*B).isEmpty());
    // No folder is shown either: a drive that comes next is listed from its top.
    EXPECT_EQ(PathBox(*B)->text(), "");
}
