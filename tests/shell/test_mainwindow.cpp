/*
 * Drives the main window through its tabs, menu actions and About dialogs against the simulated
 * units of the shared fixture, checking what a user would see. Each test opens unit views with
 * OpenUnitView, triggers actions by object name, and reads back tab texts, top-level windows, the
 * registry's sessions and the simulator's call counts. Several tests depend on event-loop timing.
 * Deferred deletes are flushed with RunDeferredDeletes. Quitting, closing the window and nested
 * connections are driven from zero-time timers or queued calls that only run inside the loop.
 */
#include "shelltest.h"

#include "qt_test_helpers.h"

#include "shell/aboutdialog.h"
#include "shell/fittedtext.h"
#include "shell/tamselchooser.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

class MainWindowTest : public ShellTest {
protected:
    // These helpers look children up by object name on every call, so they see the window's
    // current state instead of a cached pointer. A missing name yields null, and the caller's next
    // dereference fails.
    QTabWidget* Tabs() const { return Window->findChild<QTabWidget*>("TamselTabs"); }
    QAction* Action(const char* Name) const { return Window->findChild<QAction*>(Name); }
    // Null when Index is out of range or the tab's widget is not a TamselView.
    TamselView* ViewAt(int Index) const { return qobject_cast<TamselView*>(Tabs()->widget(Index)); }

    // Collects every top-level widget of type Top, hidden ones included. Tests use it to find
    // dialogs the window created without keeping a pointer to them.
    template <typename Top> QList<Top*> TopLevels() const {
        QList<Top*> Found;
        for (QWidget* Widget : QApplication::topLevelWidgets())
            if (auto* Cast = qobject_cast<Top*>(Widget))
                Found << Cast;
        return Found;
    }
};

std::string TitleOf(const Tamsel::LANTamsel& Unit) {
    return Unit.Nickname == Unit.GUID ? Unit.IP : Unit.IP + ":" + Unit.Nickname;
}

} // namespace

// The window starts hidden, with closable and movable tabs. The menu bar holds exactly four menus
// in this order, each with the listed entries and none with a keyboard shortcut.
TEST_F(MainWindowTest, WindowMenusAndActions) {
    EXPECT_EQ(Window->windowTitle(), "Tamsel Server Control");
    EXPECT_FALSE(Window->windowIcon().isNull());
    EXPECT_FALSE(Window->isVisible());
    EXPECT_TRUE(Tabs()->tabsClosable());
    EXPECT_TRUE(Tabs()->isMovable());

    struct Menu {
        const char* Name;
        const char* Title;
        // Object names are compared rather than texts, so a renamed action breaks the match even
        // if its text stays the same.
        QStringList Entries; // object names, "-" for a separator
    };
    const Menu Menus[] = {
        {"menuFile", "File", {"NewMenuItem", "ConnectMenuItem", "LoadMenuItem", "SaveMenuItem", "actionQuit"}},
        {"menuPreset",
         "Preset",
         {"CreatePresetMenuItem", "EditPresetMenuItem", "ClonePresetMenuItem", "DeletePresetMenuItem"}},
        {"menuTools", "Tools", {"SoftRebootMenuItem", "RebootMenuItem", "ShutdownMenuItem", "-", "SDMenuItem"}},
        {"menuHelp", "Help", {"-", "AboutMenuItem"}},
    };
    const QList<QAction*> BarActions = Window->menuBar()->actions();
    // The loop below indexes BarActions by position, so the count is asserted first to keep
    // BarActions[M] in range.
    ASSERT_EQ(BarActions.size(), 4);
    for (int M = 0; M < 4; ++M) {
        auto* Found = Window->findChild<QMenu*>(Menus[M].Name);
        ASSERT_TRUE(Found) << Menus[M].Name;
        EXPECT_EQ(BarActions[M]->menu(), Found);
        EXPECT_EQ(Found->title(), Menus[M].Title);
        QStringList Names;
        for (QAction* Entry : Found->actions()) {
            // Separators are recorded as "-" so they can be compared by position against the
            // expected lists.
            Names << (Entry->isSeparator() ? "-" : Entry->objectName());
            EXPECT_TRUE(Entry->shortcut().isEmpty());
        }
        EXPECT_EQ(Names, Menus[M].Entries);
    }
    const std::pair<const char*, const char*> Texts[] = {
        {"NewMenuItem", "Create new system"},
        {"ConnectMenuItem", "Connect to Tamsel"},
        {"LoadMenuItem", "Load system state"},
        {"SaveMenuItem", "Save system state"},
        {"actionQuit", "Quit"},
        {"CreatePresetMenuItem", "Create a Preset"},
        {"EditPresetMenuItem", "Edit a Preset"},
        {"ClonePresetMenuItem", "Clone selected presets"},
        {"DeletePresetMenuItem", "Delete selected presets"},
        {"SoftRebootMenuItem", "Soft Reboot Tamsel"},
        {"RebootMenuItem", "Reboot Tamsel"},
        {"ShutdownMenuItem", "Shut down Tamsel"},
        {"SDMenuItem", "StreamDeck settings"},
        {"AboutMenuItem", "About"},
    };
    // Action(Name) is dereferenced directly, so a missing object name crashes the test rather than
    // failing one expectation.
    for (const auto& [Name, Text] : Texts)
        EXPECT_EQ(Action(Name)->text(), Text) << Name;
    // Without the add-on the Stream Deck entry stays off.
    EXPECT_FALSE(Action("SDMenuItem")->isEnabled());
}

TEST_F(MainWindowTest, TabTitlesAndShowingTheWindow) {
    const auto Units = Tamsel::GetLANTamsels();
    // At least three units, so that tabs opened after the first exist to show they leave the
    // current index at 0.
    ASSERT_GE(Units.size(), 3u);
    for (const auto& Unit : Units)
        ASSERT_TRUE(OpenUnitView(Unit.IP)) << Unit.IP;
    // The window becomes visible once the first view is added.
    EXPECT_TRUE(Window->isVisible());
    ASSERT_EQ(Tabs()->count(), int(Units.size()));
    for (int Index = 0; Index < Tabs()->count(); ++Index) {
        EXPECT_EQ(Tabs()->tabText(Index).toStdString(), TitleOf(Units[Index]));
        EXPECT_EQ(ViewAt(Index)->GUID, Units[Index].GUID);
    }
    // The first tab became current; later ones did not change it.
    EXPECT_EQ(Tabs()->currentIndex(), 0);
}

TEST_F(MainWindowTest, NicknamesShowAsGivenInTabTitles) {
    struct Case {
        std::string Nickname;
        QString Title; // as given, "&" included
        QString Shown; // on one line
    };
    for (const Case& C :
         {Case{"Rock & Roll", "127.0.0.1:Rock & Roll", "127.0.0.1:Rock & Roll"},
          Case{"B\xC3\xBChne", QString::fromUtf8("127.0.0.1:Bühne"), QString::fromUtf8("127.0.0.1:Bühne")}, // UTF-8
          Case{"B\xFChne", QString::fromUtf8("127.0.0.1:Bühne"), QString::fromUtf8("127.0.0.1:Bühne")},     // Latin-1
          Case{"Stage\nLeft", "127.0.0.1:Stage\nLeft", "127.0.0.1:Stage Left"}}) {
        Tamsel::Session Unit("127.0.0.1", 1);
        ASSERT_EQ(Unit.SetUnitNickname(C.Nickname), Tamsel::TAMSEL_STATUS_OK);
        ASSERT_TRUE(OpenUnitView("127.0.0.1"));
        // Each case reconnects the same unit, which replaces its view and appends the new tab, so
        // the view just opened is the last tab.
        const int Last = Tabs()->count() - 1;
        EXPECT_EQ(TabTitle(Tabs()->tabBar(), Last), C.Title);
        // tabText holds the one-line form with each "&" doubled, so the bar shows a literal
        // ampersand instead of a mnemonic. TabTitle gives the title as set, newline included.
        EXPECT_EQ(Tabs()->tabText(Last), QString(C.Shown).replace("&", "&&"));
        // A title that fits gets no tool tip.
        EXPECT_EQ(Tabs()->tabBar()->tabToolTip(Last), "");
    }
}

// A 250-character nickname must not widen the window. Its tab text is shortened, the full title
// goes into a rich-text tool tip, and both tabs and their close buttons stay inside the bar.
TEST_F(MainWindowTest, LongNicknameKeepsTheTabAndItsCloseButtonInTheWindow) {
    const std::string Nickname(250, 'N');
    Tamsel::Session Unit("127.0.0.1", 1);
    ASSERT_EQ(Unit.SetUnitNickname(Nickname), Tamsel::TAMSEL_STATUS_OK);
    // A second unit is opened first so the width is measured with tabs already shown; the long tab
    // then lands at index 1.
    ASSERT_TRUE(OpenUnitView("127.0.0.2"));
    // Lets pending layout work run so the width read reflects the laid-out window.
    QCoreApplication::processEvents();
    const int Width = Window->width();
    ASSERT_TRUE(OpenUnitView("127.0.0.1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Window->width(), Width);
    QTabBar* Bar = Tabs()->tabBar();
    const QString Title = QString::fromStdString("127.0.0.1:" + Nickname);
    EXPECT_EQ(TabTitle(Bar, 1), Title);
    EXPECT_TRUE(Bar->tabText(1).endsWith(QChar(0x2026)));
    QTextDocument Tip;
    // The tool tip is rich text, so it is converted to plain text before comparing it with the
    // title.
    Tip.setHtml(Bar->tabToolTip(1));
    EXPECT_EQ(Tip.toPlainText(), Title);
    for (int Index : {0, 1}) {
        EXPECT_LE(Bar->tabRect(Index).right(), Bar->width()) << Index;
        QWidget* Close = Bar->tabButton(Index, QTabBar::RightSide);
        ASSERT_TRUE(Close);
        EXPECT_TRUE(Close->isVisible());
        EXPECT_TRUE(Bar->rect().contains(Close->geometry())) << Index;
    }
}

// Opening a unit that already has a view deletes the old view, removes its tab and appends the new
// one at the end, so Views keeps one entry per unit.
TEST_F(MainWindowTest, ReconnectingAUnitReplacesItsView) {
    const auto Units = Tamsel::GetLANTamsels();
    QPointer<TamselView> Old = OpenUnitView(Units[0].IP);
    ASSERT_TRUE(Old);
    ASSERT_TRUE(OpenUnitView(Units[1].IP));

    TamselView* New = OpenUnitView(Units[0].IP);
    ASSERT_TRUE(New);
    // The QPointer turns null only if the old view object was destroyed, not merely taken out of
    // the tabs.
    EXPECT_TRUE(Old.isNull());
    ASSERT_EQ(Tabs()->count(), 2);
    EXPECT_EQ(ViewAt(0)->GUID, Units[1].GUID);
    EXPECT_EQ(ViewAt(1), New);
    EXPECT_EQ(Window->Views.size(), 2u);

    // The new view gets the unit's events.
    TamselSim::FireStateEvent(Units[0].GUID, Tamsel::TAMSEL_STATE_ASSETS);
    TamselSim::FlushEvents();
    // The view reports flags 4 for this event, so receiving it shows the events reach the new
    // view.
    EXPECT_EQ(New->PopViewUpdateFlags(), 4);
}

TEST_F(MainWindowTest, ClosingTabsAndConnectingAgain) {
    const auto Unit = UnitAt("127.0.0.1");
    QPointer<TamselView> View = OpenUnitView(Unit.IP);
    ASSERT_TRUE(View);
    // Only the raw pointer is kept. The temporary handle, and the registry lock it holds, is gone
    // at the end of this statement.
    Tamsel::Session* Session = Registry->GetSessionByGUID(Unit.GUID)->Session;

    QWidget* CloseButton = Tabs()->tabBar()->tabButton(0, QTabBar::RightSide);
    ASSERT_TRUE(CloseButton);
    QTest::mouseClick(CloseButton, Qt::LeftButton);
    EXPECT_TRUE(View.isNull());
    EXPECT_EQ(Tabs()->count(), 0);
    EXPECT_TRUE(Window->Views.empty());
    // Closing the last tab leaves the window shown.
    EXPECT_TRUE(Window->isVisible());

    // The session stays registered and is reused by the next connection.
    auto Handle = Registry->GetSessionByGUID(Unit.GUID);
    ASSERT_TRUE(Handle);
    EXPECT_EQ(Handle->Session, Session);
    // Drops the handle, and the registry lock with it, before connecting again.
    Handle.reset();
    TamselView* Again = OpenUnitView(Unit.IP);
    ASSERT_TRUE(Again);
    EXPECT_EQ(Registry->Sessions.size(), 1u);
    EXPECT_EQ(Registry->GetSessionByGUID(Unit.GUID)->Session, Session);
    EXPECT_EQ(Tabs()->count(), 1);

    // Closing a tab that does not exist does nothing.
    Window->OnTabCloseClick(5);
    EXPECT_EQ(Tabs()->count(), 1);
}

// With the identity read failing once, AddView returns null, adds no tab and leaves the window
// hidden. The session was created before the failure was armed.
TEST_F(MainWindowTest, UnreadableIdentityMakesNoView) {
    auto Handle = Registry->CreateSessionByIP("127.0.0.1");
    ASSERT_TRUE(Handle);
    TamselSim::FailNextCalls("GetUnitID", 1, Tamsel::TAMSEL_STATUS_FAILED);
    LoadingDialog Dialog;
    EXPECT_EQ(Window->AddView(Handle->Session, Tamsel::TAMSEL_SINK_INVALID, &Dialog), nullptr);
    EXPECT_EQ(Tabs()->count(), 0);
    EXPECT_FALSE(Window->isVisible());
}

// A failed watch-path read still yields a view. std::cerr is redirected into Captured around the
// AddView call only, and restored before any expectation runs.
TEST_F(MainWindowTest, UnreadableWatchPathsAreLogged) {
    auto Handle = Registry->CreateSessionByIP("127.0.0.1");
    ASSERT_TRUE(Handle);
    TamselSim::FailNextCalls("GetWatchPaths", 1, Tamsel::TAMSEL_STATUS_FAILED);
    std::ostringstream Captured;
    std::streambuf* Old = std::cerr.rdbuf(Captured.rdbuf());
    LoadingDialog Dialog;
    TamselView* View = Window->AddView(Handle->Session, Tamsel::TAMSEL_SINK_INVALID, &Dialog);
    std::cerr.rdbuf(Old);
    EXPECT_TRUE(View);
    EXPECT_NE(Captured.str().find("TamselUI: ERROR: "), std::string::npos) << Captured.str();
    EXPECT_NE(Captured.str().find("AddView:"), std::string::npos) << Captured.str();
    // The three pieces are matched separately, so whatever lies between them is not fixed by this
    // test.
    EXPECT_NE(Captured.str().find(": Unable to get asset watch paths!\n"), std::string::npos) << Captured.str();
}

// With no tab, every per-unit action is a no-op. With two tabs, shutdown acts only on the current
// tab's unit and its tab stays.
TEST_F(MainWindowTest, PowerCommandsActOnTheCurrentTabOnly) {
    // No tab: nothing happens.
    for (const char* Name :
         {"SoftRebootMenuItem", "RebootMenuItem", "ShutdownMenuItem", "CreatePresetMenuItem", "EditPresetMenuItem",
          "ClonePresetMenuItem", "DeletePresetMenuItem", "LoadMenuItem", "SaveMenuItem"})
        Action(Name)->trigger();
    // Only the power calls are counted; the preset and load/save entries are triggered just to
    // show they do not crash with no tab open.
    EXPECT_EQ(TamselSim::CallCount("ShutdownTamsel") + TamselSim::CallCount("RebootTamsel") +
                  TamselSim::CallCount("SoftRebootTamsel"),
              0);

    const auto Units = Tamsel::GetLANTamsels();
    ASSERT_TRUE(OpenUnitView(Units[0].IP));
    ASSERT_TRUE(OpenUnitView(Units[1].IP));
    Tabs()->setCurrentIndex(1);
    Action("ShutdownMenuItem")->trigger();
    EXPECT_EQ(TamselSim::CallCount("ShutdownTamsel"), 1);
    EXPECT_FALSE(Registry->GetSessionByGUID(Units[1].GUID)->Session->Connected());
    EXPECT_TRUE(Registry->GetSessionByGUID(Units[0].GUID)->Session->Connected());
    // Shutting a unit down does not close its tab.
    EXPECT_EQ(Tabs()->count(), 2);
}

// Each Connect trigger makes a new visible chooser rather than reusing one.
TEST_F(MainWindowTest, ConnectEntryOpensAnotherChooserEachTime) {
    Action("ConnectMenuItem")->trigger();
    Action("ConnectMenuItem")->trigger();
    auto Choosers = TopLevels<TamselChooser>();
    EXPECT_EQ(Choosers.size(), 2);
    for (TamselChooser* Chooser : Choosers) {
        EXPECT_TRUE(Chooser->isVisible());
        // Deleted here so no chooser outlives the test.
        delete Chooser;
    }
}

// The quit action only posts the quit. aboutToQuit fires once the loop runs, and the loop then
// returns 0.
TEST_F(MainWindowTest, QuitIsQueued) {
    QSignalSpy Quitting(qApp, &QCoreApplication::aboutToQuit);
    Action("actionQuit")->trigger();
    // Nothing happens until control is back in the event loop, which then ends.
    EXPECT_EQ(Quitting.count(), 0);
    EXPECT_EQ(RunEventLoopGuarded(), 0);
    EXPECT_EQ(Quitting.count(), 1);
}

// Each About trigger creates a separate dialog. Dismissing one deletes it through deferred
// deletion and leaves the other, which the test deletes itself.
TEST_F(MainWindowTest, AboutWindowsAreIndependent) {
    Action("AboutMenuItem")->trigger();
    Action("AboutMenuItem")->trigger();
    auto Abouts = TopLevels<AboutDialog>();
    ASSERT_EQ(Abouts.size(), 2);
    AboutDialog* First = Abouts[0];
    EXPECT_EQ(First->windowTitle(), "About");
    EXPECT_FALSE(First->windowIcon().isNull());
    auto* Text = First->findChild<QLabel*>("AboutLabel");
    ASSERT_TRUE(Text);
    EXPECT_TRUE(Text->text().contains("3.0.0"));
    EXPECT_TRUE(Text->text().contains("Visit our Site"));
    EXPECT_TRUE(Text->openExternalLinks());
    EXPECT_FALSE(First->findChild<QLabel*>("LogoLabel")->pixmap(Qt::ReturnByValue).isNull());

    QTest::mouseClick(First->findChild<QPushButton*>("DismissButton"), Qt::LeftButton);
    // The dismissed dialog is deleted later, so pending deletes are run before counting what is
    // left.
    RunDeferredDeletes();
    auto Left = TopLevels<AboutDialog>();
    ASSERT_EQ(Left.size(), 1);
    EXPECT_EQ(Left[0], Abouts[1]);
    delete Left[0];
}

// With an About dialog still open, closing the main window must still emit lastWindowClosed once
// and end the loop with 0.
TEST_F(MainWindowTest, AnOpenAboutWindowDoesNotKeepTheProgramRunning) {
    Window->show();
    Action("AboutMenuItem")->trigger();
    ASSERT_EQ(TopLevels<AboutDialog>().size(), 1);
    QSignalSpy LastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // The program's own event loop: only there does a last closed window end it.
    QTimer::singleShot(0, Window.get(), [this] { Window->close(); });
    EXPECT_EQ(RunEventLoopGuarded(), 0);
    EXPECT_EQ(LastClosed.count(), 1);
    qDeleteAll(TopLevels<AboutDialog>());
}

// Under the toolkit style and under the dark style sheet, the link colour must have a contrast
// ratio of at least 4.5 against the pixel actually drawn behind the label.
TEST_F(MainWindowTest, AboutLinkIsReadableUnderBothStyles) {
    for (const bool Dark : {false, true}) {
        // Declared before About, so the dialog is destroyed while the style object still exists.
        // It stays null in the first pass.
        std::unique_ptr<DarkStyleSheet> Style;
        if (Dark) {
            Style = std::make_unique<DarkStyleSheet>();
        }
        AboutDialog About;
        About.show();
        auto* Text = About.findChild<QLabel*>("AboutLabel");
        ASSERT_TRUE(Text);
        // The colour behind the text, as drawn.
        const QColor Behind = Text->grab().toImage().pixelColor(1, 1);
        EXPECT_GE(Contrast(Text->palette().color(QPalette::Link), Behind), 4.5) << (Dark ? "dark" : "toolkit");
    }
}

// Closing the dialog as a window manager would deletes it once deferred deletes run; the QPointer
// shows the object itself is gone.
TEST_F(MainWindowTest, AboutWindowClosedFromItsTitleBarIsDeleted) {
    Action("AboutMenuItem")->trigger();
    ASSERT_EQ(TopLevels<AboutDialog>().size(), 1);
    QPointer<AboutDialog> About = TopLevels<AboutDialog>()[0];
    About->show();
    EXPECT_TRUE(About->close()); // what the window manager's close button does
    RunDeferredDeletes();
    EXPECT_TRUE(About.isNull());
    EXPECT_TRUE(TopLevels<AboutDialog>().isEmpty());
}

// A second OpenUnitView for the same unit, run from a timer while the first view is loading, must
// not leave two views. One tab remains, it holds the outer call's view, and that view receives the
// unit's events.
TEST_F(MainWindowTest, ConnectingAgainWhileAViewLoadsKeepsOneViewWithEvents) {
    const auto Unit = UnitAt("127.0.0.1");
    TamselView* Nested = nullptr;
    // Runs inside the first view's event processing while it loads.
    QTimer::singleShot(0, Window.get(), [&] { Nested = OpenUnitView(Unit.IP); });
    QPointer<TamselView> Outer = OpenUnitView(Unit.IP);
    ASSERT_TRUE(Nested);
    ASSERT_TRUE(Outer);
    EXPECT_EQ(Window->Views.size(), 1u);
    EXPECT_EQ(Tabs()->count(), 1);
    // Although the nested call also returned a view, only the outer call's view stays in the tab.
    EXPECT_EQ(ViewAt(0), Outer.data());

    TamselSim::FireStateEvent(Unit.GUID, Tamsel::TAMSEL_STATE_ASSETS);
    TamselSim::FlushEvents();
    EXPECT_EQ(Outer->PopViewUpdateFlags(), 4);
}
