/*
 * Tests the chooser window that lists units on the simulated network and connects the main window
 * to one of them. Each test gets a shown, active chooser parented to the shell's main window, with
 * its unit list and address box found by object name. Tests refresh the list directly or wait for
 * its timer, drive it with real mouse and key events, and check the result in the main window's
 * tabs, the registry, the simulator's call counts and whether the chooser was deleted. A QPointer
 * holds the chooser, so a deleteLater shows as null once deferred deletes have run.
 */
#include "shelltest.h"

#include "qt_test_helpers.h"

#include "shell/tamselchooser.h"
#include "sim_network.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

class ChooserTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Chooser = new TamselChooser(Window.get());
        Chooser->show();
        // Window-wide shortcuts act only in the active window.
        Chooser->activateWindow();
        // Set-up fails here if the window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Chooser));
        List = Chooser->findChild<QTreeWidget*>("TamselFinderList");
        Box = Chooser->findChild<QLineEdit*>("TamselIPBox");
        ASSERT_TRUE(List && Box);
    }
    void TearDown() override {
        // If the chooser is already gone, the QPointer gives null, and deleting null does nothing.
        delete Chooser.data();
        ShellTest::TearDown();
    }

    QTabWidget* Tabs() const { return Window->findChild<QTabWidget*>("TamselTabs"); }
    // A point inside the cell (viewport coordinates).
    QPoint CellPoint(int Row, int Column) const {
        // x is 4 pixels inside the column's left edge and y is the row's centre, e.g. a column
        // starting at 120 gives x 124.
        return QPoint(List->header()->sectionViewportPosition(Column) + 4,
                      List->visualItemRect(List->topLevelItem(Row)).center().y());
    }

    QPointer<TamselChooser> Chooser;
    QTreeWidget* List = nullptr;
    QLineEdit* Box = nullptr;
};

} // namespace

TEST_F(ChooserTest, FormAndWindow) {
    EXPECT_EQ(Chooser->windowTitle(), "Choose a Tamsel");
    EXPECT_FALSE(Chooser->windowIcon().isNull());
    EXPECT_EQ(Box->placeholderText(), "Tamsel IP Address");
    const QStringList Headers{"IP", "Nickname", "Type", "Role", "Version", "API"};
    ASSERT_EQ(List->columnCount(), Headers.size());
    for (int Column = 0; Column < Headers.size(); ++Column) {
        EXPECT_EQ(List->headerItem()->text(Column), Headers[Column]);
        EXPECT_EQ(List->header()->sectionResizeMode(Column), QHeaderView::ResizeToContents);
    }
    for (const char* Name : {"ConnectButton", "CreateButton", "CloseButton", "label", "label_2"})
        EXPECT_TRUE(Chooser->findChild<QWidget*>(Name)) << Name;
    const std::pair<const char*, const char*> Texts[] = {{"label", "Choose existing system"},
                                                         {"label_2", "Create new system"},
                                                         {"ConnectButton", "Connect"},
                                                         {"CreateButton", "Open System Creator"},
                                                         {"CloseButton", "Close"}};
    for (const auto& [Name, Text] : Texts)
        EXPECT_EQ(Chooser->findChild<QWidget*>(Name)->property("text").toString(), Text) << Name;
    EXPECT_EQ(Chooser->findChild<QWidget*>("label")->font().pointSize(), 12);
    EXPECT_EQ(Chooser->font().pointSize(), 10);
    // Masked because other style strategy bits may also be set.
    EXPECT_EQ(Chooser->font().styleStrategy() & QFont::PreferAntialias, QFont::PreferAntialias);
}

TEST_F(ChooserTest, ListsEveryUnitWithItsTextsAndGUIDTip) {
    Chooser->RefreshLANTamsels();
    const auto Units = Tamsel::GetLANTamsels();
    ASSERT_EQ(List->topLevelItemCount(), int(Units.size()));
    bool SawUnnamed = false;
    for (int Row = 0; Row < int(Units.size()); ++Row) {
        const auto& Unit = Units[Row];
        QTreeWidgetItem* Item = List->topLevelItem(Row);
        EXPECT_EQ(Item->text(0).toStdString(), Unit.IP);
        // A unit whose nickname equals its GUID counts as unnamed and shows "(none)".
        if (Unit.Nickname == Unit.GUID) {
            SawUnnamed = true;
            EXPECT_EQ(Item->text(1), "(none)");
        } else {
            EXPECT_EQ(Item->text(1).toStdString(), Unit.Nickname);
        }
        EXPECT_EQ(Item->text(4).toStdString(), Unit.CommunicatorVersion);
        EXPECT_EQ(Item->text(5).toStdString(), Unit.APIVersion);
        // Every one of the six cells carries the same GUID tooltip.
        for (int Column = 0; Column < 6; ++Column)
            EXPECT_EQ(Item->toolTip(Column).toStdString(), "GUID: " + Unit.GUID);
    }
    EXPECT_TRUE(SawUnnamed) << "the demo has a unit without a nickname";
}

TEST_F(ChooserTest, NicknamesTypesAndRoles) {
    std::string Error;
    // g1 lists g2 as its mirror, g2 has an empty nickname and g3 has none, so the roles come out
    // Primary, Mirror and Single.
    ASSERT_TRUE(TamselSim::LoadNetworkJson(R"({"units": [
        {"guid": "g1", "nickname": "Stage left", "type": "SERVER_PENTO", "mirrors": ["g2"],
         "adapters": [{"ip": "127.0.9.1"}]},
        {"guid": "g2", "nickname": "", "type": "ZIREL", "adapters": [{"ip": "127.0.9.2"}]},
        {"guid": "g3", "type": "SERVER_TORVA", "adapters": [{"ip": "127.0.9.3"}]}
    ]})",
                                           Error))
        << Error;
    Chooser->RefreshLANTamsels();
    ASSERT_EQ(List->topLevelItemCount(), 3);
    const char* Expected[3][3] = {
        {"Stage left", "Server Pento", "Primary"}, {"(none)", "Zirel", "Mirror"}, {"(none)", "Server Torva", "Single"}};
    for (int Row = 0; Row < 3; ++Row)
        for (int Column = 1; Column <= 3; ++Column)
            EXPECT_EQ(List->topLevelItem(Row)->text(Column), Expected[Row][Column - 1]) << Row << "," << Column;
}

TEST_F(ChooserTest, NicknamesInUtf8OrLatin1ShowAsTyped) {
    Tamsel::Session Unit("127.0.0.1", 1);
    for (const std::string& Nickname : {std::string("B\xC3\xBChne"), std::string("B\xFChne")}) {
        ASSERT_EQ(Unit.SetUnitNickname(Nickname), Tamsel::TAMSEL_STATUS_OK);
        Chooser->RefreshLANTamsels();
        // Finds the row whose address column matches exactly.
        const QList<QTreeWidgetItem*> Rows = List->findItems("127.0.0.1", Qt::MatchExactly, 0);
        ASSERT_EQ(Rows.size(), 1);
        // The nickname is set first as UTF-8 bytes and then as Latin-1 bytes, and both must show
        // the same text.
        EXPECT_EQ(Rows[0]->text(1), QString::fromUtf8("Bühne")) << Nickname;
    }
}

TEST_F(ChooserTest, PlaceholderIsDimmerThanTypedTextUnderTheDarkStyle) {
    const DarkStyleSheet Style; // set before any window, as the program does
    TamselChooser Styled(Window.get());
    Styled.show();
    auto* Box = Styled.findChild<QLineEdit*>("TamselIPBox");
    ASSERT_TRUE(Box);
    ASSERT_EQ(Box->placeholderText(), "Tamsel IP Address");
    // The brightest pixel of the box: its text's colour.
    auto Brightest = [&] {
        // Grabs the box as an image and keeps the highest grey level of any pixel.
        const QImage Shot = Box->grab().toImage();
        int Most = 0;
        for (int Y = 0; Y < Shot.height(); ++Y)
            for (int X = 0; X < Shot.width(); ++X)
                Most = std::max(Most, qGray(Shot.pixel(X, Y)));
        return Most;
    };
    const int Placeholder = Brightest();
    // The same string as typed text draws the same glyphs, so only their colour differs.
    Box->setText(Box->placeholderText());
    const int Typed = Brightest();
    // The placeholder must be more than 40 grey levels darker, e.g. 150 against 200 passes and 170
    // against 200 fails.
    EXPECT_LT(Placeholder, Typed - 40);
}

TEST_F(ChooserTest, FirstRefreshSelectsTheFirstRowOnlyForAnEmptyBox) {
    Chooser->RefreshLANTamsels();
    ASSERT_GT(List->topLevelItemCount(), 1);
    EXPECT_EQ(List->currentItem(), List->topLevelItem(0));
    // With an empty box, the first row's address is copied into the box.
    EXPECT_EQ(Box->text(), List->topLevelItem(0)->text(0));

    // A selected unit stays selected across refreshes.
    List->setCurrentItem(List->topLevelItem(1));
    const QString Second = List->topLevelItem(1)->text(0);
    Chooser->RefreshLANTamsels();
    // The current row is kept by its address.
    EXPECT_EQ(List->currentItem()->text(0), Second);

    // Typed text that matches no row is left alone and nothing is selected.
    List->clearSelection();
    List->setCurrentItem(nullptr);
    Box->setText("10.1.2.3");
    Chooser->RefreshLANTamsels();
    EXPECT_EQ(List->currentItem(), nullptr);
    EXPECT_EQ(Box->text(), "10.1.2.3");
}

TEST_F(ChooserTest, TimerFillsTheListWhileVisibleOnly) {
    ASSERT_EQ(List->topLevelItemCount(), 0);
    // No refresh is called here, so only the chooser's own timer can fill the list within 3
    // seconds.
    EXPECT_TRUE(WaitFor([&] { return List->topLevelItemCount() > 0; }, 3000));

    Chooser->hide();
    List->clear();
    // While hidden, even a direct refresh adds no rows.
    Chooser->RefreshLANTamsels();
    EXPECT_EQ(List->topLevelItemCount(), 0);
}

TEST_F(ChooserTest, EmptyNetworkClearsTheList) {
    Chooser->RefreshLANTamsels();
    ASSERT_GT(List->topLevelItemCount(), 0);
    std::string Error;
    ASSERT_TRUE(TamselSim::LoadNetworkJson(R"({"units": []})", Error)) << Error;
    // The box is cleared so no typed address is left to keep.
    Box->clear();
    Chooser->RefreshLANTamsels();
    EXPECT_EQ(List->topLevelItemCount(), 0);
    EXPECT_EQ(List->currentItem(), nullptr);
}

TEST_F(ChooserTest, TwoRowsWithOneAddressLeaveTheLastCurrent) {
    std::string Error;
    ASSERT_TRUE(TamselSim::LoadNetworkJson(R"({"units": [
        {"guid": "g1", "adapters": [{"ip": "127.0.9.1"}]},
        {"guid": "g2", "adapters": [{"ip": "127.0.9.1"}]}
    ]})",
                                           Error))
        << Error;
    Chooser->RefreshLANTamsels();
    ASSERT_EQ(List->topLevelItemCount(), 2);
    // The first refresh puts the shared address in the box; the second matches both rows and
    // leaves the last one current.
    Chooser->RefreshLANTamsels();
    EXPECT_EQ(List->currentItem(), List->topLevelItem(1));
}

TEST_F(ChooserTest, PressedRowThenReturnConnectsToThatRow) {
    Chooser->RefreshLANTamsels();
    ASSERT_GT(List->topLevelItemCount(), 1);
    Box->setText("something typed");
    // Pressing a row replaces the typed text with that row's address.
    QTest::mousePress(List->viewport(), Qt::LeftButton, {}, CellPoint(1, 3));
    QTest::mouseRelease(List->viewport(), Qt::LeftButton, {}, CellPoint(1, 3));
    const QString Address = List->topLevelItem(1)->text(0);
    EXPECT_EQ(Box->text(), Address);

    // Return anywhere in the window connects to the address in the box.
    List->setFocus();
    QTest::keyClick(List, Qt::Key_Return);
    // The chooser reads as null only after its deferred delete has run.
    RunDeferredDeletes();
    EXPECT_TRUE(Chooser.isNull());
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(QString::fromStdString(qobject_cast<TamselView*>(Tabs()->widget(0))->Host), Address);
}

TEST_F(ChooserTest, TypedAddressAndReturnConnects) {
    const auto Unit = UnitAt("127.0.0.1");
    Box->setText("127.0.0.1");
    QTest::keyClick(Box, Qt::Key_Return);
    RunDeferredDeletes();
    // One connection: the registry and AddView each read the identity once.
    EXPECT_EQ(TamselSim::CallCount("GetUnitID"), 2);

    EXPECT_TRUE(Chooser.isNull());
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_TRUE(Window->isVisible());
    // The unit's GUID is now in the registry, and the view carries the same GUID and host.
    EXPECT_TRUE(Registry->GetSessionByGUID(Unit.GUID));
    auto* View = qobject_cast<TamselView*>(Tabs()->widget(0));
    ASSERT_TRUE(View);
    EXPECT_EQ(View->GUID, Unit.GUID);
    EXPECT_EQ(View->Host, "127.0.0.1");
    // No loading dialog is left behind.
    for (QWidget* Top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<LoadingDialog*>(Top));
}

TEST_F(ChooserTest, LoadingDialogIsShownWhileTheViewLoads) {
    struct Seen {
        bool Visible = false, BarHidden = false;
        QString Title, Label, Format;
    } Dialog;
    // Runs in the event processing right after the dialog is shown.
    QTimer::singleShot(0, qApp, [&] {
        for (QWidget* Top : QApplication::topLevelWidgets())
            if (auto* Loading = qobject_cast<LoadingDialog*>(Top)) {
                Dialog = {Loading->isVisible(), Loading->UI.PBar->isHidden(), Loading->windowTitle(),
                          Loading->UI.label->text(), Loading->UI.PBar->format()};
            }
    });
    Box->setText("127.0.0.1");
    QTest::mouseClick(Chooser->findChild<QPushButton*>("ConnectButton"), Qt::LeftButton);
    EXPECT_TRUE(Dialog.Visible);
    EXPECT_TRUE(Dialog.BarHidden);
    EXPECT_EQ(Dialog.Title, "Loading");
    EXPECT_EQ(Dialog.Label, "Establishing connection, please wait...");
    // %v, %m and %p are QProgressBar's placeholders for value, maximum and percentage.
    EXPECT_EQ(Dialog.Format, "Downloading metadata for asset %v of %m (%p%)");
}

TEST(LoadingDialog, ProgressShowsCurrentOfTotal) {
    LoadingDialog Dialog;
    EXPECT_EQ(Dialog.Total, 0);
    EXPECT_EQ(Dialog.Current, 0);
    EXPECT_EQ(Dialog.UI.PBar->value(), 0);
    EXPECT_TRUE(Dialog.UI.PBar->format().isEmpty());
    Dialog.Total = 4;
    Dialog.Current = 3;
    // After UpdateProgress the bar's range is 0 to Total and its value is Current.
    Dialog.UpdateProgress();
    EXPECT_EQ(Dialog.UI.PBar->minimum(), 0);
    EXPECT_EQ(Dialog.UI.PBar->maximum(), 4);
    EXPECT_EQ(Dialog.UI.PBar->value(), 3);
}

TEST_F(ChooserTest, NoSecondConnectionWhileTheViewLoads) {
    Box->setText("127.0.0.1");
    auto* Button = Chooser->findChild<QPushButton*>("ConnectButton");
    // Runs inside the loading view's event processing.
    QTimer::singleShot(0, Button, [Button] { QTest::mouseClick(Button, Qt::LeftButton); });
    QTest::mouseClick(Button, Qt::LeftButton);
    RunDeferredDeletes();
    EXPECT_TRUE(Chooser.isNull());
    EXPECT_EQ(Tabs()->count(), 1);
    // One tab and the call count of a single connection show that the second click was ignored.
    EXPECT_EQ(TamselSim::CallCount("GetUnitID"), 2);
}

TEST_F(ChooserTest, ConnectButtonConnects) {
    Box->setText("127.0.0.1");
    QTest::mouseClick(Chooser->findChild<QPushButton*>("ConnectButton"), Qt::LeftButton);
    RunDeferredDeletes();
    EXPECT_TRUE(Chooser.isNull());
    EXPECT_EQ(Tabs()->count(), 1);
}

TEST_F(ChooserTest, DoubleClickConnectsToTheRowEvenOverTypedText) {
    Chooser->RefreshLANTamsels();
    ASSERT_GT(List->topLevelItemCount(), 1);
    const std::string Address = List->topLevelItem(1)->text(0).toStdString();
    // This typed address must lose to the row that is double-clicked.
    Box->setText("10.9.9.9");
    // A real double click: press, release, double click, release.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, CellPoint(1, 2));
    QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, CellPoint(1, 2));
    QTest::mouseRelease(List->viewport(), Qt::LeftButton, {}, CellPoint(1, 2));
    RunDeferredDeletes();

    EXPECT_TRUE(Chooser.isNull());
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(qobject_cast<TamselView*>(Tabs()->widget(0))->Host, Address);
}

TEST_F(ChooserTest, FailedConnectionKeepsTheChooserAndRegistersNothing) {
    for (const char* Address : {"127.0.0.250", ""}) {
        Box->setText(Address);
        QTest::mouseClick(Chooser->findChild<QPushButton*>("ConnectButton"), Qt::LeftButton);
        RunDeferredDeletes();
        ASSERT_FALSE(Chooser.isNull()) << Address;
        EXPECT_TRUE(Chooser->isEnabled());
        // Both an address with no unit and an empty box leave the chooser enabled with the text
        // unchanged.
        EXPECT_EQ(Box->text(), Address);
    }
    // Nothing is registered, no tab opens and the main window stays hidden.
    EXPECT_TRUE(Registry->Sessions.empty());
    EXPECT_EQ(Tabs()->count(), 0);
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(ChooserTest, ViewThatCannotOpenKeepsTheChooserForAnotherTry) {
    // The unit is registered, so only the view's own identity read is asked.
    ASSERT_TRUE(Registry->CreateSessionByIP("127.0.0.1"));
    // Only the next GetUnitID call fails, so the second click below succeeds.
    TamselSim::FailNextCalls("GetUnitID", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Box->setText("127.0.0.1");
    auto* Button = Chooser->findChild<QPushButton*>("ConnectButton");
    QTest::mouseClick(Button, Qt::LeftButton);
    RunDeferredDeletes();
    ASSERT_FALSE(Chooser.isNull());
    EXPECT_TRUE(Chooser->isEnabled());
    EXPECT_EQ(Tabs()->count(), 0);
    // The failed attempt leaves no loading dialog behind.
    for (QWidget* Top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<LoadingDialog*>(Top));

    QTest::mouseClick(Button, Qt::LeftButton);
    RunDeferredDeletes();
    EXPECT_TRUE(Chooser.isNull());
    EXPECT_EQ(Tabs()->count(), 1);
}

// Xray's tab is open when Yankee takes its address: connecting to that
// address opens Yankee's tab, on a session that reaches Yankee, and Xray's
// tab keeps showing Xray's presets.
TEST_F(ChooserTest, ConnectingWhereAnotherUnitTookTheAddressOpensThatUnitsTab) {
    using namespace SimNetwork::Replaced;
    std::string Error;
    ASSERT_TRUE(LoadXrayAtSharedIP(Error)) << Error;
    const auto Connect = [this] {
        Box->setText(SharedIP);
        QTest::mouseClick(Chooser->findChild<QPushButton*>("ConnectButton"), Qt::LeftButton);
        RunDeferredDeletes();
    };
    // Delivers pending events to the view first, then reads each row's name from column 2.
    const auto PresetNames = [this](TamselView* View) {
        DeliverEvents(View);
        QStringList Names;
        for (int Row = 0; Row < View->PresetsView->topLevelItemCount(); ++Row)
            Names << View->PresetsView->topLevelItem(Row)->text(2);
        return Names;
    };
    Connect();
    ASSERT_EQ(Tabs()->count(), 1);
    auto* Xray = qobject_cast<TamselView*>(Tabs()->widget(0));
    ASSERT_EQ(Xray->GUID, XrayGUID);

    // Xray goes offline and Yankee comes online at the same shared address.
    TamselSim::SetOnline(XrayGUID, false);
    TamselSim::SetOnline(YankeeGUID, true);
    // The first chooser was deleted on connecting, so a new one is made and its box looked up
    // again.
    Chooser = new TamselChooser(Window.get());
    Box = Chooser->findChild<QLineEdit*>("TamselIPBox");
    Connect();
    EXPECT_TRUE(Chooser.isNull());
    ASSERT_EQ(Tabs()->count(), 2);
    auto* Yankee = qobject_cast<TamselView*>(Tabs()->widget(1));
    ASSERT_EQ(Yankee->GUID, YankeeGUID);
    {
        SessionHandle Handle = Yankee->GetSessionHandle();
        ASSERT_TRUE(Handle.Session);
        std::string GUID, Nickname;
        // Asks the new tab's session itself for the GUID, to show that it reaches Yankee.
        EXPECT_EQ(Handle.Session->GetUnitID(GUID, Nickname), Tamsel::TAMSEL_STATUS_OK);
        EXPECT_EQ(GUID, YankeeGUID);
    }
    EXPECT_EQ(PresetNames(Yankee), QStringList{"Yankee show"});
    // After the connection check, Xray's tab still shows only Xray's presets.
    Xray->CheckConnection();
    EXPECT_EQ(PresetNames(Xray), QStringList{"Xray show"});
}

TEST_F(ChooserTest, CloseButtonDestroysTheChooser) {
    QTest::mouseClick(Chooser->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
    RunDeferredDeletes();
    EXPECT_TRUE(Chooser.isNull());
}

// With the main window still hidden, the chooser is the program's only
// window: closing it, or its Close button, ends the event loop.
TEST_F(ChooserTest, ClosingTheOnlyWindowEndsTheEventLoop) {
    const auto RunLoop = [](const std::function<void()>& Close) {
        // Counts aboutToQuit while the guarded loop runs the queued Close; the loop must return 0
        // after exactly one quit.
        QSignalSpy Quitting(qApp, &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, qApp, Close);
        EXPECT_EQ(RunEventLoopGuarded(), 0);
        EXPECT_EQ(Quitting.count(), 1);
    };
    // The main window must still be hidden, so the chooser is the only visible window.
    ASSERT_FALSE(Window->isVisible());
    RunLoop([this] { Chooser->close(); });

    delete Chooser.data();
    Chooser = new TamselChooser(Window.get());
    Chooser->show();
    RunLoop([this] { QTest::mouseClick(Chooser->findChild<QPushButton*>("CloseButton"), Qt::LeftButton); });
    // Once the loop has returned, the Close button's chooser is already deleted, with no explicit
    // RunDeferredDeletes.
    EXPECT_TRUE(Chooser.isNull());
}
