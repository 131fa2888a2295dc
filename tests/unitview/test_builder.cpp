// The preset builder and its player panels, opened from the unit view against
// a simulated unit: the form's rules, link and tab choices, the quad layout,
// putting assets on canvases, the analog XLR choice, and saving to the unit.

#include "unitfixture.h"

#include "assetbrowser.h"
#include "core/audiorouting.h"
#include "core/presetcompare.h"
#include "mainwindow.h"
#include "presetbuilder.h"
#include "presetbuilder/playerpanelwidget.h"
#include "simulator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <memory>

using namespace UnitViewTest;
using SimNetwork::DriveDef;

namespace {

// The "kona" sink option document a builder compiles when no player is routed to the analog XLR
// output: an AudioCfg of zero, in the exact layout the tests compare byte for byte.
const std::string NoPlayer = "{\n    \"AudioCfg\": 0\n}\n";

// Renders rich text through a QTextDocument and returns its plain text, so the panels' HTML labels
// can be compared with what an operator reads, with tags gone and entities such as &amp; turned
// back into characters.
QString PlainText(const QString& RichText) {
    QTextDocument Document;
    Document.setHtml(RichText);
    return Document.toPlainText();
}

// Fixture for the builder tests: it reaches the builder the unit view owns, finds its form widgets
// by object name, drives the Edit, Add, Save and Close buttons as an operator would, and reads the
// working preset, panes and player panels back for checks.
class Builder : public UnitView {
protected:
    PresetBuilder* B() { return View->Builder.get(); }
    // Looks a widget up by object name anywhere under the builder; a missing one is reported as a
    // non-fatal failure naming it, and null is returned, so the test goes on.
    template <typename T> T* Form(const char* Name) {
        T* Found = B()->findChild<T*>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    QCheckBox* Box(const char* Name) { return Form<QCheckBox>(Name); }
    QSpinBox* Spin(const char* Name) { return Form<QSpinBox>(Name); }
    QComboBox* Combo(const char* Name) { return Form<QComboBox>(Name); }
    QLineEdit* Line(const char* Name) { return Form<QLineEdit>(Name); }
    QPushButton* Button(const char* Name) { return Form<QPushButton>(Name); }
    // Returns the texts of a combo box in list order; when the combo is missing, the guard in the
    // loop yields an empty list instead of dereferencing null.
    QStringList Items(const char* ComboName) {
        QStringList Texts;
        QComboBox* C = Combo(ComboName);
        for (int I = 0; C && I < C->count(); ++I)
            Texts << C->itemText(I);
        return Texts;
    }

    // Changes the stored preset PK on the unit and lets the view hear of it.
    void Change(int PK, const std::function<void(Tamsel::Preset&)>& Edit) {
        // Round trip through the unit: the stored copy is read, edited by the callback and written
        // back with UpdatePreset, whose zero result means the unit took it.
        Tamsel::Preset P = Stored(PK);
        Edit(P);
        ASSERT_EQ(Unit->UpdatePreset(P), 0);
        Pump();
    }
    // Opens the builder on preset PK as the Edit button does.
    void Edit(int PK) {
        // The Edit button acts on the selected table row, so the row is selected first; the
        // click's log output is captured and dropped.
        SelectRows({PK});
        CaptureStdout([&] { QTest::mouseClick(Child<QPushButton>("EditPresetButton"), Qt::LeftButton); });
        ASSERT_TRUE(B()->isVisible());
    }
    // Opens it on a new preset as the add button does.
    void New() {
        CaptureStdout([&] { QTest::mouseClick(Child<QPushButton>("AddPresetButton"), Qt::LeftButton); });
        ASSERT_TRUE(B()->isVisible());
    }
    // Dereferences the unique_ptr CompilePreset returns and keeps a copy, so the result outlives
    // the pointer; CompilePreset builds it from the form's widgets and the working canvases.
    Tamsel::Preset Compiled() { return *B()->CompilePreset(); }
    std::string Save() {
        // Clicks Save Preset with stdout and stderr both captured; stderr is returned because
        // refused saves report their errors there, as the failure tests check.
        return CaptureStderr(
            [&] { CaptureStdout([&] { QTest::mouseClick(Button("CreateButton"), Qt::LeftButton); }); });
    }
    // Makes the builder the active window, so that its keys work.
    void ActivateBuilder() {
        // Key clicks such as Escape and Return reach the builder only when it is the active
        // window, so it is shown, made active and waited for before a test sends keys.
        B()->show();
        QApplication::setActiveWindow(B());
        ASSERT_TRUE(QTest::qWaitForWindowActive(B()));
    }

    Simulator::SimulatorPaneWidget* Pane(int I) {
        const auto& Panes = B()->LayoutSimulator->Panes;
        EXPECT_LT(I, Panes.size());
        return I < Panes.size() ? Panes[I] : nullptr;
    }
    // The pane's child named "PaneWidget" is where mouse clicks are sent; null when the pane
    // itself is missing.
    QWidget* Canvas(int I) { return Pane(I) ? Pane(I)->findChild<QWidget*>("PaneWidget") : nullptr; }
    std::string ClickPane(int I) {
        return CaptureStderr([&] { CaptureStdout([&] { QTest::mouseClick(Canvas(I), Qt::LeftButton); }); });
    }
    const Tamsel::CanvasInfo& Working(size_t I) { return B()->CurrentPreset->Canvases.at(I); }

    std::vector<PlayerPanelWidget*> Panels() {
        std::vector<PlayerPanelWidget*> List;
        for (const auto& Panel : B()->PlayerPanels)
            List.push_back(Panel.get());
        return List;
    }
    // The label texts of the player panels in their layout order, such as "Player 1".
    QStringList PanelTitles() {
        QStringList Titles;
        for (PlayerPanelWidget* Panel : Panels())
            Titles << Panel->ui.PlayerLabel->text();
        return Titles;
    }
    // Player numbers (1 to 4) whose XLR box is checked.
    std::vector<int> XLRChecked() {
        std::vector<int> Players;
        for (PlayerPanelWidget* Panel : Panels())
            if (Panel->ui.XLRCheck->isChecked())
                Players.push_back(Panel->ui.PlayerLabel->text().mid(7).toInt());
        return Players;
    }
    // Stores "kona" on preset PK and opens it; what the builder logged.
    std::string EditWithRouting(int PK, const std::string& Document) {
        // Stores the routing document under the "kona" sink option, then opens the preset with the
        // Edit button and returns the builder's stdout, where the tests look for its routing log
        // lines.
        Change(PK, [&](Tamsel::Preset& P) { P.SinkOptions["kona"] = Document; });
        SelectRows({PK});
        return CaptureStdout([&] { QTest::mouseClick(Child<QPushButton>("EditPresetButton"), Qt::LeftButton); });
    }
};

// --- A new builder ------------------------------------------------------------

TEST_F(Builder, NewBuilderStartsFromItsDefaults) {
    Start({PresetDef(1, "Walk-in")});
    // Built directly on the view's cache with no sink type, apart from the view's own builder, so
    // none of the fixture's Edit or Add steps touches it and its untouched defaults can be read.
    PresetBuilder Fresh(UnitGUID, View->Cache, Tamsel::TAMSEL_SINK_INVALID);
    EXPECT_FALSE(Fresh.isVisible());
    EXPECT_EQ(Fresh.windowTitle(), "Build a Preset");
    EXPECT_EQ(Fresh.size(), QSize(1176, 612));
    EXPECT_FALSE(Fresh.windowIcon().isNull());
    // No preset list yet; the tab of the first working preset is appended.
    EXPECT_EQ(Fresh.ui.LinkSelect->count(), 0);
    EXPECT_EQ(Fresh.ui.LinkSelect->currentText(), "");
    ASSERT_EQ(Fresh.ui.TabBox->count(), 1);
    EXPECT_EQ(Fresh.ui.TabBox->currentText(), "Main");
    for (QCheckBox* C : {Fresh.ui.LoopForeverCheck, Fresh.ui.FreezeCheck, Fresh.ui.FadeCheck, Fresh.ui.QuadCheck})
        EXPECT_FALSE(C->isChecked()) << C->objectName().toStdString();
    EXPECT_EQ(Fresh.ui.LoopSpin->value(), 0);
    EXPECT_EQ(Fresh.ui.FadeSpin->value(), 0);
    // Save stays disabled until a name is typed, as the saving tests show.
    EXPECT_FALSE(Fresh.ui.CreateButton->isEnabled());

    // Compiling the untouched form gives zeros for key, link, loop and fade, full volume of 65535
    // on each of 16 channels, the Main tab under the empty key at index 0, and no analog player.
    const std::unique_ptr<Tamsel::Preset> P = Fresh.CompilePreset();
    EXPECT_EQ(P->PK, 0);
    EXPECT_EQ(P->Link, 0);
    EXPECT_EQ(P->Loop, 0);
    EXPECT_EQ(P->FadeOutMS, 0);
    EXPECT_FALSE(P->FreezeAtEnd);
    EXPECT_EQ(P->Volume, std::vector<uint16_t>(16, 65535));
    ASSERT_EQ(P->TabDisplayOrder.size(), 1u);
    EXPECT_EQ(P->TabDisplayOrder.at("").TabID, "");
    EXPECT_EQ(P->TabDisplayOrder.at("").Index, 0);
    EXPECT_EQ(P->SinkOptions.at("kona"), NoPlayer);
    // One empty single canvas per output of the unit.
    ASSERT_EQ(P->Canvases.size(), 4u);
    for (uint32_t I = 0; I < 4; ++I) {
        EXPECT_EQ(P->Canvases[I].Index, I);
        EXPECT_EQ(P->Canvases[I].CanvasCfg.Orientation.Orientation, Tamsel::Single);
        EXPECT_EQ(P->Canvases[I].CanvasCfg.Dimensions.Width, 1920);
        EXPECT_TRUE(P->Canvases[I].Assets.empty());
    }
    // Four player panels and four panes, matching the four single canvases.
    EXPECT_EQ(Fresh.PlayerPanels.size(), 4u);
    EXPECT_EQ(Fresh.LayoutSimulator->Panes.size(), 4);
}

TEST_F(Builder, FormShowsItsTexts) {
    Start({});
    // Pairs of object name and expected text; labels, check boxes and buttons all carry a "text"
    // property, so one loop reads them alike.
    const struct {
        const char* Name;
        QString Text;
    } Texts[] = {
        {"label", "Tab"},
        {"label_2", "Link to preset"},
        {"LoopForeverCheck", "Loop Forever"},
        {"FreezeCheck", "Freeze at end"},
        {"FadeCheck", "Fade to black"},
        {"QuadCheck", "2x2 (Quad) layout"},
        {"CreateButton", "Save Preset"},
        {"CloseButton", "Close"},
    };
    for (const auto& T : Texts) {
        QWidget* W = Form<QWidget>(T.Name);
        ASSERT_NE(W, nullptr);
        const QString Shown = W->property("text").toString();
        EXPECT_EQ(Shown, T.Text) << T.Name;
    }
    // Placeholders, prefixes and suffixes are compared exactly, spaces included: prefix "Loop "
    // and suffix " Times" around a value of 3 show "Loop 3 Times".
    EXPECT_EQ(Line("PresetNameBox")->placeholderText(), "Preset name (required)");
    EXPECT_EQ(Line("NotesBox")->placeholderText(), "Notes");
    EXPECT_EQ(Spin("LoopSpin")->prefix(), "Loop ");
    EXPECT_EQ(Spin("LoopSpin")->suffix(), " Times");
    EXPECT_EQ(Spin("FadeSpin")->suffix(), "s Fade");
    // Both spins top out at 99, which the loop and fade cases below rely on for their clamped
    // display.
    EXPECT_EQ(Spin("LoopSpin")->maximum(), 99);
    EXPECT_EQ(Spin("FadeSpin")->maximum(), 99);
    // Neither combo is editable, so tabs and links come only from their lists.
    EXPECT_FALSE(Combo("TabBox")->isEditable());
    EXPECT_FALSE(Combo("LinkSelect")->isEditable());
}

TEST_F(Builder, NewTabPresetCarriesTheBuildersDefaults) {
    Start({PresetDef(3, "A")});
    // The one stored preset has key 3, and the preset made for the new tab is read back from the
    // unit under key 4; the builder opens on it.
    CaptureStdout([&] { View->OnPresetTabCreated("Interval"); });
    const Tamsel::Preset Created = Stored(4);
    EXPECT_EQ(Created.Name, "Untitled preset");
    EXPECT_EQ(Created.Volume, std::vector<uint16_t>(16, 65535));
    EXPECT_EQ(Created.SinkOptions.at("kona"), NoPlayer);
    EXPECT_EQ(Created.Canvases.size(), 4u);
    EXPECT_EQ(Created.Loop, 0);
    ASSERT_EQ(Created.TabDisplayOrder.size(), 1u);
    // It is listed only in the new tab, first.
    EXPECT_EQ(Created.TabDisplayOrder.at("Interval").Index, 0);
    EXPECT_TRUE(B()->isVisible());
    EXPECT_EQ(Line("PresetNameBox")->text(), "Untitled preset");
}

// --- Loop, freeze and fade ------------------------------------------------------

TEST_F(Builder, LoopFreezeAndFadeFollowTheirRules) {
    // What a case does after opening preset 1: nothing, a click on one of three boxes, or a value
    // set on one of the spins.
    enum Action { None, ClickFreeze, ClickLoopForever, ClickFade, LoopTo50, FadeTo3 };
    // Each row gives the stored loop, freeze and fade of preset 1, whether preset 2 is opened
    // first, the action, then what the form must show and what it must compile.
    const struct {
        const char* What;
        int32_t Loop;
        bool Freeze;
        int32_t FadeMS;
        bool AfterFreeze; // loaded after a preset frozen at its end
        Action Do;
        bool ForeverChecked, ForeverEnabled;
        int LoopShown;
        bool LoopEnabled, FadeChecked;
        int FadeShown;
        // Fade is shown in whole seconds: 2500 ms shows 2 and 150000 ms shows the maximum 99, yet
        // both compile to their stored milliseconds until the spin is set; set to 3, it compiles
        // 3000.
        bool FadeEnabled;
        // Loop -1 means forever: the forever box is checked and the loop spin disabled at 0. With
        // freeze stored too, the forever box is unchecked and disabled and the loop compiles 0; a
        // count of 150 shows 99 but compiles 150 until changed.
        int32_t CompiledLoop, CompiledFadeMS;
    } Cases[] = {
        {"plain count", 3, false, 0, false, None, false, true, 3, true, false, 0, false, 3, 0},
        {"forever", -1, false, 0, false, None, true, true, 0, false, false, 0, false, -1, 0},
        {"forever after a frozen one", -1, false, 0, true, None, true, true, 0, false, false, 0, false, -1, 0},
        {"forever, then freeze", -1, false, 0, false, ClickFreeze, false, false, 0, false, false, 0, false, 0, 0},
        {"forever and frozen", -1, true, 0, false, None, false, false, 0, false, false, 0, false, 0, 0},
        {"frozen, unfrozen", 5, true, 0, false, ClickFreeze, false, true, 0, true, false, 0, false, 0, 0},
        {"count, then forever", 2, false, 0, false, ClickLoopForever, true, true, 0, false, false, 0, false, -1, 0},
        {"count over 99 kept", 150, false, 0, false, None, false, true, 99, true, false, 0, false, 150, 0},
        {"count over 99 changed", 150, false, 0, false, LoopTo50, false, true, 50, true, false, 0, false, 50, 0},
        {"fade kept to the ms", 0, false, 2500, false, None, false, true, 0, true, true, 2, true, 0, 2500},
        {"long fade kept", 0, false, 150000, false, None, false, true, 0, true, true, 99, true, 0, 150000},
        {"fade changed", 0, false, 2500, false, FadeTo3, false, true, 0, true, true, 3, true, 0, 3000},
        {"fade off", 0, false, 2500, false, ClickFade, false, true, 0, true, false, 0, false, 0, 0},
        {"fade on at 0", 0, false, 0, false, ClickFade, false, true, 0, true, true, 0, true, 0, 0},
    };
    // Preset 2 sits in Main at index 2 and is made frozen, so opening it first leaves the form in
    // its frozen state before preset 1 is loaded.
    Start({PresetDef(1, "Case"), PresetDef(2, "Frozen", {{"", 2}})});
    Change(2, [](Tamsel::Preset& P) { P.FreezeAtEnd = true; });
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        // Preset 1 is rewritten for each row, so no row depends on the one before.
        Change(1, [&](Tamsel::Preset& P) {
            P.Loop = C.Loop;
            P.FreezeAtEnd = C.Freeze;
            P.FadeOutMS = C.FadeMS;
        });
        // Loading preset 1 over the frozen preset 2 checks that the disabled forever box does not
        // carry over to a preset that is not frozen.
        if (C.AfterFreeze)
            Edit(2);
        Edit(1);
        switch (C.Do) {
        case None:
            break;
        case ClickFreeze:
            Box("FreezeCheck")->click();
            break;
        case ClickLoopForever:
            Box("LoopForeverCheck")->click();
            break;
        case ClickFade:
            Box("FadeCheck")->click();
            break;
        case LoopTo50:
            Spin("LoopSpin")->setValue(50);
            break;
        case FadeTo3:
            Spin("FadeSpin")->setValue(3);
            break;
        }
        EXPECT_EQ(Box("LoopForeverCheck")->isChecked(), C.ForeverChecked);
        EXPECT_EQ(Box("LoopForeverCheck")->isEnabled(), C.ForeverEnabled);
        EXPECT_EQ(Spin("LoopSpin")->value(), C.LoopShown);
        EXPECT_EQ(Spin("LoopSpin")->isEnabled(), C.LoopEnabled);
        EXPECT_EQ(Box("FadeCheck")->isChecked(), C.FadeChecked);
        EXPECT_EQ(Spin("FadeSpin")->value(), C.FadeShown);
        EXPECT_EQ(Spin("FadeSpin")->isEnabled(), C.FadeEnabled);
        const Tamsel::Preset P = Compiled();
        EXPECT_EQ(P.Loop, C.CompiledLoop);
        EXPECT_EQ(P.FadeOutMS, C.CompiledFadeMS);
        // Freeze is compiled straight from its box, whatever the row.
        EXPECT_EQ(P.FreezeAtEnd, Box("FreezeCheck")->isChecked());
        // Close resets the builder, so the next row starts from the defaults.
        QTest::mouseClick(Button("CloseButton"), Qt::LeftButton);
    }
}

// --- Link --------------------------------------------------------------------------

TEST_F(Builder, LinkChoiceCompilesTheChosenKey) {
    // Keys 3, 12, 20 and 21; Finale links to 3, and Dangling to 99, which no preset has.
    Start({PresetDef(3, "Intro", {{"", 1}}), PresetDef(12, "Finale", {{"", 2}}).WithLink(3),
           PresetDef(20, "Dangling", {{"", 3}}).WithLink(99), PresetDef(21, "Unlinked", {{"", 4}})});
    // The link list is "None" followed by each preset as "key - name" in key order.
    EXPECT_EQ(Items("LinkSelect"), QStringList({"None", "3 - Intro", "12 - Finale", "20 - Dangling", "21 - Unlinked"}));

    Edit(12);
    EXPECT_EQ(Combo("LinkSelect")->currentText(), "3 - Intro");
    EXPECT_EQ(Compiled().Link, 3);
    // Choosing an entry by its label compiles that preset's key.
    Combo("LinkSelect")->setCurrentText("20 - Dangling");
    EXPECT_EQ(Compiled().Link, 20);

    // A link to a preset the unit does not list shows "None" and stays.
    Edit(20);
    EXPECT_EQ(Combo("LinkSelect")->currentText(), "None");
    // The stored 99 is compiled back even though the list shows None.
    EXPECT_EQ(Compiled().Link, 99);
    Edit(21);
    EXPECT_EQ(Combo("LinkSelect")->currentText(), "None");
    EXPECT_EQ(Compiled().Link, 0);

    // A key that is no positive number links nothing.
    std::vector<Tamsel::Preset> Odd(2, Tamsel::Preset{});
    Odd[0].PK = -4;
    Odd[0].Name = "Negative";
    Odd[1].PK = 7;
    Odd[1].Name = "Seven";
    B()->UpdateCachedPresets(std::move(Odd));
    EXPECT_EQ(Items("LinkSelect"), QStringList({"None", "-4 - Negative", "7 - Seven"}));
    Combo("LinkSelect")->setCurrentIndex(1);
    // Choosing the -4 entry compiles 0, as "None" does.
    EXPECT_EQ(Compiled().Link, 0);
    Combo("LinkSelect")->setCurrentIndex(2);
    EXPECT_EQ(Compiled().Link, 7);
}

TEST_F(Builder, ChosenLinkSurvivesTheUnitsStateChangesAndNoneRemovesIt) {
    Start({PresetDef(3, "Intro", {{"", 1}}), PresetDef(12, "Finale", {{"", 2}}).WithLink(3),
           PresetDef(14, "Encore", {{"", 3}})});
    const struct {
        const char* Choice;
        int32_t Saved;
    } Cases[] = {{"14 - Encore", 14}, {"None", 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Choice);
        Edit(12);
        Combo("LinkSelect")->setCurrentText(C.Choice);
        // Another preset changes on the unit: the table, and the builder's
        // lists, are rebuilt while the operator edits.
        Change(3, [](Tamsel::Preset& P) { P.Notes += "changed elsewhere"; });
        // The rebuild neither drops the choice nor puts back the preset's stored link.
        EXPECT_EQ(Combo("LinkSelect")->currentText(), C.Choice);
        Save();
        EXPECT_EQ(Stored(12).Link, C.Saved);
        // Lets the view take in the saved preset before the next round opens it again.
        Pump();
    }
}

// --- Tabs --------------------------------------------------------------------------

TEST_F(Builder, TabNamesSortByCodeUnitsAndMainIsTheEmptyKey) {
    Start({PresetDef(1, "One", {{"", 1}, {"b", 1}}), PresetDef(2, "Two", {{"B", 1}, {"\xC3\xA9", 1}}),
           PresetDef(3, "Three", {{"\xF0\x9F\x98\x80", 1}, {"\xEF\xBC\x81", 1}})});
    // "B" < "Main" < "b" < "é" < U+1F600 (a surrogate pair) < U+FF01 in UTF-16.
    EXPECT_EQ(Items("TabBox"), QStringList({"B", "Main", "b", "\u00E9", QString::fromUtf8("\xF0\x9F\x98\x80"),
                                            QString::fromUtf8("\xEF\xBC\x81")}));
    Edit(1); // keys "" and "b": the named one
    EXPECT_EQ(Combo("TabBox")->currentText(), "b");
    // "Main" is the label for the empty key, so choosing it compiles the "" entry and not a key
    // named "Main".
    Combo("TabBox")->setCurrentText("Main");
    const Tamsel::Preset P = Compiled();
    ASSERT_EQ(P.TabDisplayOrder.count(""), 1u);
    EXPECT_EQ(P.TabDisplayOrder.at("").TabID, "");
}

TEST_F(Builder, SavingKeepsTheTabsOfAPresetThatStaysInTheChosenOne) {
    // Preset 1 is in Main at index 2 and in tab A at index 3.
    Start({PresetDef(1, "Both", {{"", 2}, {"A", 3}}), PresetDef(2, "Other", {{"", 1}, {"B", 1}})});
    Edit(1);
    // The builder shows the named tab A rather than Main.
    EXPECT_EQ(Combo("TabBox")->currentText(), "A");
    Line("NotesBox")->setText("new notes");
    // Only the notes changed, and A is still one of the preset's tabs, so both entries and their
    // indices are saved as they were.
    Save();
    Tamsel::Preset P = Stored(1);
    EXPECT_EQ(P.Notes, "new notes");
    ASSERT_EQ(P.TabDisplayOrder.size(), 2u);
    EXPECT_EQ(P.TabDisplayOrder.at("").Index, 2);
    EXPECT_EQ(P.TabDisplayOrder.at("A").Index, 3);

    // Moved to another tab, it is listed there alone, first.
    Pump();
    Edit(1);
    // B is a tab of preset 2, so it is in the list.
    Combo("TabBox")->setCurrentText("B");
    Save();
    P = Stored(1);
    ASSERT_EQ(P.TabDisplayOrder.size(), 1u);
    EXPECT_EQ(P.TabDisplayOrder.at("B").TabID, "B");
    EXPECT_EQ(P.TabDisplayOrder.at("B").Index, 0);
}

TEST_F(Builder, MissingTabNameIsAppendedToTheList) {
    Start({PresetDef(1, "Elsewhere", {{"A", 1}})});
    EXPECT_EQ(Items("TabBox"), QStringList({"A"}));
    // A preset with only the Main entry, whose empty key is not in the list built from the unit,
    // where only tab A is used.
    Tamsel::Preset InMain{};
    InMain.TabDisplayOrder[""] = Tamsel::TabOrdering{};
    // SetPreset with false loads it into the form; its log lines show the redraw and the appended
    // Main item.
    const std::string Out = CaptureStdout([&] { B()->SetPreset(InMain, false); });
    EXPECT_NE(Out.find("RedrawFromPreset"), std::string::npos);
    EXPECT_NE(Out.find("Setting TabBox to Main"), std::string::npos);
    EXPECT_NE(Out.find("Creating TabBox item Main"), std::string::npos);
    EXPECT_EQ(Items("TabBox"), QStringList({"A", "Main"}));
    EXPECT_EQ(Combo("TabBox")->currentText(), "Main");
    // The next refill holds only what the unit's presets use.
    Pump();
    // Any change on the unit refills the list from the unit's presets, so the appended Main goes
    // again.
    Change(1, [](Tamsel::Preset& P) { P.Notes = "x"; });
    EXPECT_EQ(Items("TabBox"), QStringList({"A"}));
}

// --- Quad layout -----------------------------------------------------------------

TEST_F(Builder, QuadLayoutPutsTheFirstAssetOnOneStandardCanvas) {
    // Three stored canvases: Clip60, Clip90 and an empty one.
    Start({PresetDef(1, "Wall").WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}, CanvasDef{}})});
    Edit(1);
    ASSERT_EQ(B()->CurrentPreset->Canvases.size(), 4u);
    // Checking Quad replaces the four single canvases with one Standard canvas of four outputs at
    // 3840 by 2160, carrying only the first asset, Clip60; Clip90 is dropped.
    CaptureStdout([&] { Box("QuadCheck")->click(); });
    ASSERT_EQ(B()->CurrentPreset->Canvases.size(), 1u);
    const Tamsel::CanvasInfo& Quad = Working(0);
    EXPECT_EQ(Quad.CanvasCfg.Orientation.Orientation, Tamsel::Standard);
    EXPECT_EQ(Quad.CanvasCfg.Orientation.CustomCoords.X, 0);
    EXPECT_EQ(Quad.CanvasCfg.Orientation.CustomCoords.Y, 0);
    EXPECT_EQ(Quad.CanvasCfg.NumOutputs, 4u);
    EXPECT_EQ(Quad.CanvasCfg.Dimensions.Width, 3840);
    EXPECT_EQ(Quad.CanvasCfg.Dimensions.Height, 2160);
    ASSERT_EQ(Quad.Assets.size(), 1u);
    EXPECT_EQ(Quad.Assets[0].FullPath, Clip60);
    // Scaled to the canvas and centred: a 16:9 picture fills it.
    EXPECT_EQ(Quad.Assets[0].PinnedCoords.X, 0);
    EXPECT_EQ(Quad.Assets[0].PinnedCoords.Y, 0);
    EXPECT_EQ(Quad.Assets[0].PinnedCoords.Width, 3840);
    EXPECT_EQ(Quad.Assets[0].PinnedCoords.Height, 2160);
    // One pane now draws the single canvas, while the four player panels stay, titled in order.
    EXPECT_EQ(B()->LayoutSimulator->Panes.size(), 1);
    EXPECT_EQ(PanelTitles(), QStringList({"Player 1", "Player 2", "Player 3", "Player 4"}));

    // The quad is stored on the unit as one canvas.
    Save();
    EXPECT_EQ(Stored(1).Canvases.size(), 1u);
    Pump();
    // Opened again, the stored quad stays as it is.
    Edit(1);
    EXPECT_TRUE(Box("QuadCheck")->isChecked());
    EXPECT_EQ(Working(0).CanvasCfg.Dimensions.Width, 3840);

    // Off: single canvases for the unit's outputs again.
    CaptureStdout([&] { Box("QuadCheck")->click(); });
    // The singles come back empty: Clip60 is not brought back.
    ASSERT_EQ(B()->CurrentPreset->Canvases.size(), 4u);
    for (size_t I = 0; I < 4; ++I) {
        EXPECT_EQ(Working(I).CanvasCfg.Orientation.Orientation, Tamsel::Single);
        EXPECT_TRUE(Working(I).Assets.empty());
    }
}

TEST_F(Builder, QuadLayoutKeepsAnAssetItCannotPlace) {
    const std::string Gone = "/mnt/Assets/gone.mp4";
    const std::string Tone = "/mnt/Assets/tone.wav";
    SimNetwork::UnitDef Def;
    // Tone has metadata but a 0 by 0 picture, and Gone has no metadata at all, so neither can be
    // scaled when the quad switch tries to place it.
    Def.PictureSizes.emplace(Tone, Tamsel::Size2D{0, 0});
    Def.DurationsMS.emplace(Tone, 1000);
    // The stored placement: X 10, Y 20, 640 by 360.
    SimNetwork::PlaceDef Corner{10, 20, 640, 360};
    for (const std::string& Path : {Gone, Tone}) {
        SCOPED_TRACE(Path);
        CanvasDef Canvas{{Path}};
        Canvas.Places = {Corner};
        Def.Presets = {PresetDef(1, "Odd").WithCanvases({Canvas})};
        // StartUnit runs again for each path, so each round's unit holds only that path's preset.
        StartUnit(Def);
        Edit(1);
        // The switch logs an error naming SetPreset and the asset, yet still makes the one quad
        // canvas.
        const std::string Err = CaptureStderr([&] { CaptureStdout([&] { Box("QuadCheck")->click(); }); });
        EXPECT_NE(Err.find("ERROR: "), std::string::npos);
        EXPECT_NE(Err.find("SetPreset"), std::string::npos);
        EXPECT_NE(Err.find("Asset " + Path + "present but unable to detect metadata!"), std::string::npos) << Err;
        ASSERT_EQ(B()->CurrentPreset->Canvases.size(), 1u);
        EXPECT_EQ(Working(0).CanvasCfg.Orientation.Orientation, Tamsel::Standard);
        ASSERT_EQ(Working(0).Assets.size(), 1u);
        // The asset is kept with its stored placement, X 10 and width 640, instead of being scaled
        // to the quad.
        EXPECT_EQ(Working(0).Assets[0].FullPath, Path);
        EXPECT_EQ(Working(0).Assets[0].PinnedCoords.X, 10);
        EXPECT_EQ(Working(0).Assets[0].PinnedCoords.Width, 640);
    }
}

TEST_F(Builder, ResetAfterAQuadPresetShowsTheDefaults) {
    // One stored quad canvas: four outputs, 3840 by 2160, Standard, with Clip60.
    Start({PresetDef(1, "Quad").WithCanvases(
        {CanvasDef{{Clip60}, 4, Tamsel::TAMSEL_SINK_KONA, 3840, 2160, Tamsel::Standard}})});
    Change(1, [](Tamsel::Preset& P) {
        P.Loop = -1;
        P.FadeOutMS = 5000;
    });
    Edit(1);
    EXPECT_TRUE(Box("QuadCheck")->isChecked());
    EXPECT_TRUE(Box("LoopForeverCheck")->isChecked());
    // Close resets the builder: every box unchecked and the form back to its defaults.
    CaptureStdout([&] { QTest::mouseClick(Button("CloseButton"), Qt::LeftButton); });
    EXPECT_FALSE(B()->isVisible());
    EXPECT_FALSE(Box("QuadCheck")->isChecked());
    EXPECT_FALSE(Box("LoopForeverCheck")->isChecked());
    EXPECT_FALSE(Box("FadeCheck")->isChecked());
    // Compiled after the reset: loop and fade 0, an empty name and four single canvases again,
    // nothing left from the quad.
    const Tamsel::Preset P = Compiled();
    EXPECT_EQ(P.Loop, 0);
    EXPECT_EQ(P.FadeOutMS, 0);
    EXPECT_EQ(P.Name, "");
    EXPECT_EQ(P.Canvases.size(), 4u);
}

// --- Assets on canvases ----------------------------------------------------------

TEST_F(Builder, ClickOnAPaneWithOneAssetTakesItOff) {
    Start({PresetDef(1, "One").WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}})});
    Edit(1);
    // A click on a pane holding one asset removes that asset from the working canvas and does not
    // open the browser.
    ClickPane(0);
    EXPECT_FALSE(B()->Browser->isVisible());
    EXPECT_TRUE(Working(0).Assets.empty());
    EXPECT_EQ(Working(1).Assets.size(), 1u);
    EXPECT_EQ(Stored(1).Canvases[0].Assets.size(), 1u); // nothing sent yet

    // A double click is one click: the second half does not open the browser.
    QTest::mouseClick(Canvas(1), Qt::LeftButton);
    // The first click already emptied the canvas; the double click and release that follow must
    // not count as a click on an empty pane.
    QTest::mouseDClick(Canvas(1), Qt::LeftButton);
    QTest::mouseRelease(Canvas(1), Qt::LeftButton);
    EXPECT_TRUE(Working(1).Assets.empty());
    EXPECT_FALSE(B()->Browser->isVisible());
}

class BuilderAssets : public Builder {
protected:
    // A unit whose drives /mnt and /mnt/Assets are nested, watching
    // /mnt/Assets/show1, which holds the shared clips.
    void StartNested(std::vector<std::string> WatchPaths = {"/mnt/Assets/show1"}) {
        // Both temporary folders must exist, since they back the drives below.
        ASSERT_TRUE(Outer.isValid() && Inner.isValid());
        const QString Show = Inner.filePath("show1");
        ASSERT_TRUE(QDir().mkpath(Show));
        // The clips are copied only when missing, as StartNested may run several times on the same
        // folders within one test.
        for (const char* Clip : {"clip60.mp4", "clip90.mov"})
            ASSERT_TRUE(
                QFile::exists(Show + "/" + Clip) ||
                QFile::copy(QString::fromStdString(SimNetwork::SharedClipsFolder()) + "/" + Clip, Show + "/" + Clip));
        SimNetwork::UnitDef Def;
        // /mnt/Assets lies inside /mnt, so a watch path under /mnt/Assets matches both drives.
        Def.Drives = {DriveDef{"/mnt", Outer.path().toStdString()},
                      DriveDef{"/mnt/Assets", Inner.path().toStdString()}};
        Def.WatchPaths = std::move(WatchPaths);
        // Tone gets a 0 by 0 picture with a duration, and clip90 a 1280 by 540 picture, for the
        // no-picture and scaling cases.
        Def.PictureSizes.emplace(Tone, Tamsel::Size2D{0, 0});
        Def.PictureSizes.emplace(Show1Clip90, Tamsel::Size2D{1280, 540});
        Def.DurationsMS.emplace(Tone, 1000);
        // Preset 1: clip60 on the first canvas, the second empty.
        Def.Presets = {PresetDef(1, "Show").WithCanvases({CanvasDef{{Show1Clip60}}, CanvasDef{}})};
        StartUnit(Def);
    }
    QString BrowserFolder() { return B()->Browser->ui.PathChoice->text(); }
    QString BrowserDrive() { return B()->Browser->ui.DriveChoice->currentText(); }
    std::string Choose(const QStringList& Paths) {
        // Emits the browser's choice signal directly, as its Select button would, and returns
        // stderr for the error checks.
        return CaptureStderr([&] { CaptureStdout([&] { emit B()->Browser->ItemsChosen(Paths); }); });
    }

    const std::string Show1Clip60 = "/mnt/Assets/show1/clip60.mp4";
    const std::string Show1Clip90 = "/mnt/Assets/show1/clip90.mov";
    const std::string Tone = "/mnt/Assets/tone.wav";
    // Outer backs /mnt and Inner backs /mnt/Assets.
    QTemporaryDir Outer, Inner;
};

TEST_F(BuilderAssets, EmptyPaneOpensTheBrowserAtTheWatchPathAndTakesTheChosenAsset) {
    StartNested();
    Edit(1);
    ClickPane(1);
    ASSERT_TRUE(B()->Browser->isVisible());
    // Of the two drives that hold /mnt/Assets/show1, the deeper /mnt/Assets is chosen, and the
    // folder is shown relative to it as "/show1".
    EXPECT_EQ(BrowserDrive(), "/mnt/Assets");
    EXPECT_EQ(BrowserFolder(), "/show1");

    // The operator picks clip90 in the list and presses Select.
    QListWidget* List = B()->Browser->ui.AssetBrowserList;
    const QList<QListWidgetItem*> Rows = List->findItems("clip90.mov", Qt::MatchExactly);
    ASSERT_EQ(Rows.size(), 1);
    Rows[0]->setSelected(true);
    // Select hands the chosen path to the builder, which places it on the clicked pane's canvas
    // and hides the browser.
    CaptureStdout([&] { QTest::mouseClick(B()->Browser->ui.SelectButton, Qt::LeftButton); });
    EXPECT_FALSE(B()->Browser->isVisible());
    ASSERT_EQ(Working(1).Assets.size(), 1u);
    EXPECT_EQ(Working(1).Assets[0].FullPath, Show1Clip90);
    // 1280 x 540 scaled into 1920 x 1080 and centred.
    EXPECT_EQ(Working(1).Assets[0].PinnedCoords.Width, 1920);
    EXPECT_EQ(Working(1).Assets[0].PinnedCoords.Height, 810);
    EXPECT_EQ(Working(1).Assets[0].PinnedCoords.Y, 135);
    // The other canvas is untouched.
    EXPECT_EQ(Working(0).Assets[0].FullPath, Show1Clip60);

    // Save sends the working preset, so the unit's copy now has clip90 on the second canvas.
    Save();
    EXPECT_EQ(Stored(1).Canvases.at(1).Assets.at(0).FullPath, Show1Clip90);
}

TEST_F(BuilderAssets, FirstChosenFileReplacesEveryAssetOfTheCanvas) {
    StartNested();
    Edit(1);
    // A canvas holding two assets (the simulator cannot show it, so the
    // click comes from a pane made for it).
    Tamsel::Preset Two = *B()->CurrentPreset;
    // The first canvas gets a second copy of its asset.
    Two.Canvases[0].Assets.push_back(Two.Canvases[0].Assets[0]);
    CaptureStderr([&] { CaptureStdout([&] { B()->SetPreset(Two, false); }); });
    ASSERT_EQ(Working(0).Assets.size(), 2u);
    // A 160 by 90 pane is made over that canvas and the working preset, parented to a local host
    // widget.
    Simulator::SimulatorPaneConfig Config;
    Config.Canvas = &B()->CurrentPreset->Canvases[0];
    Config.Preset = B()->CurrentPreset.get();
    Config.Width = 160;
    Config.Height = 90;
    QWidget Host;
    auto* Pane = new Simulator::SimulatorPaneWidget(Config, View->Cache, &Host);
    // Clicking a pane whose canvas holds two assets opens the browser instead of removing one.
    CaptureStdout([&] { B()->OnPaneClicked(Pane); });
    ASSERT_TRUE(B()->Browser->isVisible());

    // Three paths are chosen, one of them without metadata; only the first is used, and it
    // replaces both assets.
    Choose({QString::fromStdString(Show1Clip90), QString::fromStdString(Show1Clip60), "/mnt/Assets/none.mp4"});
    ASSERT_EQ(Working(0).Assets.size(), 1u);
    EXPECT_EQ(Working(0).Assets[0].FullPath, Show1Clip90);
    EXPECT_FALSE(B()->Browser->isVisible());
}

TEST_F(BuilderAssets, AssetWithoutMetadataOrPictureChangesNothing) {
    StartNested();
    Edit(1);
    // Opens the browser for the empty second canvas.
    ClickPane(1);
    const struct {
        std::string Path;
        std::string Reason;
    } Cases[] = {
        {"/mnt/Assets/missing.mp4", "Unable to get asset metadata for asset /mnt/Assets/missing.mp4"},
        // Its metadata is there: what is missing is a picture.
        {Tone, "Asset " + Tone + " has no picture to place on a canvas (0x0)"},
    };
    for (const auto& [Path, Reason] : Cases) {
        SCOPED_TRACE(Path);
        const std::string Err = Choose({QString::fromStdString(Path)});
        EXPECT_NE(Err.find("ERROR: "), std::string::npos);
        // The errors come from a lambda, so the logged function name is " operator()".
        EXPECT_NE(Err.find(" operator()"), std::string::npos) << Err;
        EXPECT_NE(Err.find(Reason), std::string::npos) << Err;
        // Nothing about metadata is logged after the reason, so each of these choices gives one
        // error only.
        EXPECT_EQ(Err.find("metadata", Err.find(Reason) + Reason.size()), std::string::npos) << Err;
        // The browser stays open so the operator can pick again, and neither canvas changes.
        EXPECT_TRUE(B()->Browser->isVisible());
        EXPECT_TRUE(Working(1).Assets.empty());
        EXPECT_EQ(Working(0).Assets.size(), 1u);
    }
    // An empty choice does nothing either.
    EXPECT_EQ(Choose({}), "");
    EXPECT_TRUE(B()->Browser->isVisible());
}

TEST_F(BuilderAssets, BrowserOpensWhereItWasWhenTheWatchPathCannotBeFound) {
    const struct {
        const char* What;
        std::vector<std::string> WatchPaths;
        const char* Failing; // a unit call that fails once, or null
        // When true, the unit is taken offline before the click.
        bool Offline;
    } Cases[] = {
        {"no watch paths", {}, nullptr, false},
        {"drives unreadable", {"/mnt/Assets/show1"}, "GetDisks", false},
        {"watch paths unreadable", {"/mnt/Assets/show1"}, "GetWatchPaths", false},
        {"unit offline", {"/mnt/Assets/show1"}, nullptr, true},
    };
    // One round without watch paths, two with a single failed call to the unit, and one with the
    // unit offline.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        // Each round starts the unit anew with its own watch paths.
        StartNested(C.WatchPaths);
        Edit(1);
        // A folder set by hand before the click, which the browser must keep when it cannot find
        // the watch path.
        B()->Browser->ui.PathChoice->setText("/elsewhere");
        if (C.Failing)
            TamselSim::FailNextCalls(C.Failing, 1, Tamsel::TAMSEL_STATUS_FAILED);
        if (C.Offline)
            TamselSim::SetOnline(UnitGUID, false);
        ClickPane(1);
        EXPECT_TRUE(B()->Browser->isVisible());
        EXPECT_EQ(BrowserFolder(), "/elsewhere");
        // Back online and the browser hidden, so the next round starts from a hidden browser on an
        // online unit.
        TamselSim::SetOnline(UnitGUID, true);
        B()->Browser->hide();
    }
}

// --- Player panels ---------------------------------------------------------------

TEST_F(Builder, OnePanelPerPlayerNamedAndFilledFromItsCanvas) {
    // Preset 1 has two single canvases, the first with Clip60; preset 2 has one quad canvas with
    // Clip60, in Main at index 2.
    Start({PresetDef(1, "Singles").WithCanvases({CanvasDef{{Clip60}}, CanvasDef{}}),
           PresetDef(2, "Quad", {{"", 2}})
               .WithCanvases({CanvasDef{{Clip60}, 4, Tamsel::TAMSEL_SINK_KONA, 3840, 2160, Tamsel::Standard}})});
    Edit(1);
    EXPECT_EQ(PanelTitles(), QStringList({"Player 1", "Player 2", "Player 3", "Player 4"}));
    // The panel of the canvas with Clip60 is enabled; the empty second canvas gives a disabled
    // panel with no info text.
    EXPECT_TRUE(Panels()[0]->isEnabled());
    EXPECT_FALSE(Panels()[1]->isEnabled());
    EXPECT_EQ(Panels()[1]->ui.AssetInfoLabel->text(), "");

    Edit(2);
    ASSERT_EQ(PanelTitles(), QStringList({"Player 1", "Player 2", "Player 3", "Player 4"}));
    EXPECT_TRUE(Panels()[0]->isEnabled());
    // With the quad, player 1 shows the quad canvas's asset, and players 2 to 4, covered by the
    // same canvas, are disabled.
    EXPECT_TRUE(PlainText(Panels()[0]->ui.AssetInfoLabel->text()).startsWith(Clip60));
    QHBoxLayout* Row = B()->ui.PlayerPanelsLayout;
    for (int I = 1; I < 4; ++I) {
        EXPECT_FALSE(Panels()[I]->isEnabled()) << I;
        EXPECT_EQ(Row->indexOf(Panels()[I]), I);
        // Panels sit in the row in player order; of players 2 to 4, only the last has stretch 1.
        EXPECT_EQ(Row->stretch(I), I == 3 ? 1 : 0) << I;
    }
    // Player 1's panel carries a 3-pixel rounded border in its stylesheet, compared exactly.
    EXPECT_EQ(Panels()[0]->ui.PlayerPanelInternal->styleSheet(),
              "#PlayerPanelInternal {\nborder: 3px solid #AE602C;\nborder-radius: 4px;\n}");
    EXPECT_EQ(Panels()[0]->ui.XLRCheck->text(), "Analog XLR");
    EXPECT_EQ(Panels()[0]->ui.XLRCheck->toolTip(), "Use this player for XLR audio output");
}

TEST_F(Builder, OnePlayerAtMostGoesToTheAnalogOutput) {
    Start({PresetDef(1, "Audio").WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}, CanvasDef{{Clip60}}})});
    Edit(1);
    // Checking player 1, then player 3, takes the XLR away from player 1.
    Panels()[0]->ui.XLRCheck->click();
    Panels()[2]->ui.XLRCheck->click();
    EXPECT_EQ(XLRChecked(), std::vector<int>({3}));
    // AudioCfg holds one bit per player, bit 0 for player 1, so player 3 gives 1 << 2 = 4.
    EXPECT_EQ(Compiled().SinkOptions.at("kona"), "{\n    \"AudioCfg\": 4\n}\n");
    Save();
    EXPECT_EQ(Stored(1).SinkOptions.at("kona"), "{\n    \"AudioCfg\": 4\n}\n");
    Pump();
    // Reopened, the stored 4 checks player 3 again.
    Edit(1);
    EXPECT_EQ(XLRChecked(), std::vector<int>({3}));
}

TEST_F(Builder, StoredRoutingChecksItsLastPlayerAndUnreadableRoutingNone) {
    Start({PresetDef(1, "Audio")});
    // 5 is bits 0 and 2, players 1 and 3; only the higher one, player 3, is checked.
    std::string Out = EditWithRouting(1, "{\"AudioCfg\": 5}");
    EXPECT_EQ(XLRChecked(), std::vector<int>({3}));
    EXPECT_NE(Out.find("RedrawPlayerPanels"), std::string::npos);
    // The builder logs the value as "Got AudioCfg" followed by 32 binary digits, here ending in
    // 101.
    EXPECT_NE(Out.find("Got AudioCfg 0b00000000000000000000000000000101\n"), std::string::npos) << Out;

    // An empty document, plain words, an array and an AudioCfg given as a string all read as 0,
    // checking no player.
    for (const char* Unreadable : {"", "player 2", "[2]", "{\"AudioCfg\": \"2\"}"}) {
        SCOPED_TRACE(Unreadable);
        Out = EditWithRouting(1, Unreadable);
        EXPECT_TRUE(XLRChecked().empty());
        EXPECT_NE(Out.find("Got AudioCfg 0b00000000000000000000000000000000\n"), std::string::npos);
    }
}

TEST_F(Builder, SizingChangeKeepsTheUncommittedXLRChoice) {
    Start({PresetDef(1, "Audio").WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}})});
    Edit(1);
    // Player 2 is checked but not saved.
    Panels()[1]->ui.XLRCheck->click();
    QComboBox* Sizing = Pane(0)->findChild<QComboBox*>("SizingBox");
    ASSERT_NE(Sizing, nullptr);
    // Flipping the first pane's sizing between its first two entries redraws the panels;
    // afterwards player 2 is still checked and compiles as bit 1, value 2.
    CaptureStdout([&] { Sizing->setCurrentIndex(Sizing->currentIndex() == 0 ? 1 : 0); });
    EXPECT_EQ(XLRChecked(), std::vector<int>({2}));
    EXPECT_EQ(Compiled().SinkOptions.at("kona"), "{\n    \"AudioCfg\": 2\n}\n");
}

TEST_F(Builder, PanelsFollowSpanAndSplit) {
    Start({PresetDef(1, "Two").WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}, CanvasDef{{Clip60}}})});
    Edit(1);
    // Player 3's XLR is checked before the span, to see it survive the redraw.
    Panels()[2]->ui.XLRCheck->click();
    ASSERT_TRUE(Panels()[1]->isEnabled());
    CaptureStdout([&] {
        // Span on the first pane merges the second canvas into it; processEvents lets pending
        // events run before the checks.
        QTest::mouseClick(Pane(0)->findChild<QPushButton*>("SpanButton"), Qt::LeftButton);
        QApplication::processEvents();
    });
    // Canvas 1 now covers players 1 and 2; the second one's asset is gone.
    ASSERT_EQ(B()->CurrentPreset->Canvases.size(), 3u);
    ASSERT_EQ(PanelTitles(), QStringList({"Player 1", "Player 2", "Player 3", "Player 4"}));
    EXPECT_TRUE(Panels()[0]->isEnabled());
    EXPECT_FALSE(Panels()[1]->isEnabled());
    // The second panel, now covered by canvas 1, gets stretch 1.
    EXPECT_EQ(B()->ui.PlayerPanelsLayout->stretch(1), 1);
    EXPECT_EQ(XLRChecked(), std::vector<int>({3}));

    CaptureStdout([&] {
        // Unspan splits the spanned canvas back, giving four canvases again.
        QTest::mouseClick(Pane(0)->findChild<QPushButton*>("UnspanButton"), Qt::LeftButton);
        QApplication::processEvents();
    });
    ASSERT_EQ(B()->CurrentPreset->Canvases.size(), 4u);
    // After the split, panels 1 and 2 both have stretch 1, and player 3 keeps the XLR.
    EXPECT_EQ(B()->ui.PlayerPanelsLayout->stretch(1), 1);
    EXPECT_EQ(B()->ui.PlayerPanelsLayout->stretch(0), 1);
    EXPECT_EQ(XLRChecked(), std::vector<int>({3}));
}

TEST_F(Builder, InfoTextShowsTheAssetsDetailsAsWritten) {
    QTemporaryDir Drive;
    ASSERT_TRUE(Drive.isValid());
    // The file name holds markup, an entity and a non-ASCII letter, so the label must show it as
    // written and not as HTML.
    const QString Name = "a<b>&amp; \u00E9.mp4";
    QFile Clip(Drive.filePath(Name));
    ASSERT_TRUE(Clip.open(QIODevice::WriteOnly));
    Clip.write("x");
    Clip.close();
    // The .meta.json file beside the clip supplies its metadata: 3723000 ms, no audio, and a video
    // codec written with markup.
    QFile Sidecar(Drive.filePath(Name + ".meta.json"));
    ASSERT_TRUE(Sidecar.open(QIODevice::WriteOnly));
    Sidecar.write(R"({"durationMs": 3723000, "audioChannels": 0, "audioSampleRate": 0,
                      "videoFormat": "<i>h264</i>", "audioFormat": "aac", "width": 1280, "height": 720})");
    Sidecar.close();
    SimNetwork::UnitDef Def;
    // The simulated drive reads from this temporary folder.
    Def.DriveSource = Drive.path().toStdString();
    const std::string Path = "/mnt/Assets/" + Name.toStdString();
    Def.Presets = {PresetDef(1, "Odd").WithCanvases({CanvasDef{{Path}}})};
    StartUnit(Def);
    Edit(1);
    ASSERT_FALSE(Panels().empty());
    ASSERT_TRUE(Panels()[0]->isEnabled());
    const QString Text = Panels()[0]->ui.AssetInfoLabel->text();
    // 3723000 ms is 3723 s, that is 1 h 2 min 3 s, shown as 01:02:03; with no audio channels the
    // sample rate and audio codec are left out, and the plain text keeps the path and codec
    // exactly as written.
    EXPECT_EQ(PlainText(Text), QString::fromStdString(Path) +
                                   "\n\nTRT: 01:02:03\nAudio Channels: 0\nResolution: 1280x720\nCodec: <i>h264</i>");

    // With audio: its rate, and the audio codec after the video codec.
    Tamsel::AssetMetadata M{};
    M.FilePath = "/mnt/Assets/x.mov";
    // 90061000 ms is 90061 s, or 25 h 1 min 1 s, so hours are not wrapped at a day: 25:01:01.
    M.Duration = 90061000; // a day, an hour, a minute and a second
    M.AChannels = 2;
    M.ASampleRate = 48000;
    M.Resolution = {1920, 1080};
    M.VideoFormat = "prores";
    M.AudioFormat = "pcm";
    // AssetInfoText builds the label's HTML: the path in italics, then bold captions separated by
    // line breaks, and the two codecs joined by a bold slash.
    EXPECT_EQ(AssetInfoText(M), "<i>/mnt/Assets/x.mov</i><br/><br/><b>TRT:</b> 25:01:01<br/><b>Audio Channels:</b> "
                                "2<br/><b>Audio Sample Rate:</b> 48000<br/><b>Resolution:</b> 1920x1080<br/>"
                                "<b>Codec:</b> prores<b>/</b>pcm");
}

// --- Saving ------------------------------------------------------------------------

TEST_F(Builder, NewPresetIsCreatedAndAnEditedOneUpdated) {
    // The unit offers KONA and NDI sinks, which every canvas of the new preset must carry.
    Start({PresetDef(1, "Walk-in").WithNotes("house")},
          Tamsel::SinkType(Tamsel::TAMSEL_SINK_KONA | Tamsel::TAMSEL_SINK_NDI));
    New();
    EXPECT_FALSE(Button("CreateButton")->isEnabled());
    // Typing a name enables Save; the ampersand must reach the stored name unchanged.
    QTest::keyClicks(Line("PresetNameBox"), "Finale & Co");
    EXPECT_TRUE(Button("CreateButton")->isEnabled());
    Save();
    EXPECT_FALSE(B()->isVisible());
    // The new preset is read back under key 2, after Walk-in's 1.
    ASSERT_TRUE(HasPreset(2));
    const Tamsel::Preset Created = Stored(2);
    EXPECT_EQ(Created.Name, "Finale & Co");
    for (const Tamsel::CanvasInfo& C : Created.Canvases)
        EXPECT_EQ(C.SinkTypes, Tamsel::TAMSEL_SINK_KONA | Tamsel::TAMSEL_SINK_NDI);
    // The builder is ready for the next one.
    EXPECT_EQ(Line("PresetNameBox")->text(), "");

    Pump();
    Edit(1);
    EXPECT_EQ(Line("PresetNameBox")->text(), "Walk-in");
    EXPECT_EQ(Line("NotesBox")->text(), "house");
    // Notes with a NUL in the middle are stored only up to it: "doors ".
    Line("NotesBox")->setText(QString("doors ") + QChar(0) + "hidden");
    Save();
    // Editing updates preset 1; no third preset is created.
    EXPECT_EQ(AllPresets().size(), 2u);
    EXPECT_EQ(Stored(1).Notes, "doors ");
}

TEST_F(Builder, CloseAndEscapeDiscardTheWorkAndReturnSavesEvenWithoutAName) {
    Start({PresetDef(1, "Walk-in")});
    // Once with the Close button, once with Escape.
    for (const bool ByKey : {false, true}) {
        SCOPED_TRACE(ByKey);
        Edit(1);
        Line("PresetNameBox")->setText("Changed");
        // Counts unit calls from here, so any save attempt shows up.
        TamselSim::ResetCallCounts();
        if (ByKey) {
            ActivateBuilder();
            CaptureStdout([&] { QTest::keyClick(Line("PresetNameBox"), Qt::Key_Escape); });
        } else {
            CaptureStdout([&] { QTest::mouseClick(Button("CloseButton"), Qt::LeftButton); });
        }
        EXPECT_FALSE(B()->isVisible());
        EXPECT_EQ(Line("PresetNameBox")->text(), "");
        // Neither update nor create reached the unit, and the form was reset.
        EXPECT_EQ(TamselSim::CallCount("UpdatePreset") + TamselSim::CallCount("CreatePreset"), 0);
        EXPECT_EQ(Stored(1).Name, "Walk-in");
    }

    // Return saves even while the Save button is disabled for want of a name, creating preset 2
    // with an empty name.
    New();
    ActivateBuilder();
    EXPECT_FALSE(Button("CreateButton")->isEnabled());
    CaptureStdout([&] { QTest::keyClick(Line("PresetNameBox"), Qt::Key_Return); });
    EXPECT_FALSE(B()->isVisible());
    ASSERT_TRUE(HasPreset(2));
    EXPECT_EQ(Stored(2).Name, "");
}

TEST_F(Builder, RefusedSaveGivesTheWorkBack) {
    Start({PresetDef(1, "Walk-in")});
    // Update on an edited preset, create on a new one; each is made to fail once.
    for (const char* Command : {"UpdatePreset", "CreatePreset"}) {
        SCOPED_TRACE(Command);
        if (std::string(Command) == "UpdatePreset")
            Edit(1);
        else
            New();
        Line("PresetNameBox")->setText("Kept");
        Line("NotesBox")->setText("typed");
        Box("FadeCheck")->click();
        Spin("FadeSpin")->setValue(4);
        TamselSim::FailNextCalls(Command, 1, Tamsel::TAMSEL_STATUS_FAILED);
        const std::string Err = Save();
        // Both failures log the same message naming the preset.
        EXPECT_NE(Err.find("Failed to create preset with Name Kept\n"), std::string::npos) << Err;
        // The builder stays open with everything typed, fade included.
        EXPECT_TRUE(B()->isVisible());
        EXPECT_EQ(Line("PresetNameBox")->text(), "Kept");
        EXPECT_EQ(Line("NotesBox")->text(), "typed");
        EXPECT_EQ(Spin("FadeSpin")->value(), 4);
        // Saved again once the unit takes it.
        Save();
        EXPECT_FALSE(B()->isVisible());
        Pump();
    }
    // After the retries, preset 1 is renamed, and the new preset 2 holds the 4 s fade as 4000 ms.
    EXPECT_EQ(Stored(1).Name, "Kept");
    EXPECT_EQ(Stored(2).FadeOutMS, 4000);
}

TEST_F(Builder, AddButtonTogglesTheWindow) {
    Start({});
    New();
    Line("PresetNameBox")->setText("half done");
    // A second click on Add, with the builder open, hides it and drops the half-typed work;
    // nothing is sent.
    CaptureStdout([&] { QTest::mouseClick(Child<QPushButton>("AddPresetButton"), Qt::LeftButton); });
    EXPECT_FALSE(B()->isVisible());
    EXPECT_EQ(Line("PresetNameBox")->text(), "");
    EXPECT_TRUE(AllPresets().empty());
}

TEST_F(Builder, LongTabAndPresetNamesKeepTheWindowsSize) {
    Start({PresetDef(1, "One", {{"", 1}, {"A", 1}}).WithLink(2), PresetDef(2, "Two", {{"", 2}})});
    Edit(1);
    // The width the builder asks for with ordinary names, kept for comparison.
    const int Usual = B()->minimumSizeHint().width();
    const std::string Long(300, 'W');
    // Start runs again with 300-character names for the tab and both presets.
    Start({PresetDef(1, Long + " & \xC3\xBC", {{"", 1}, {Long + " \xE6\x9D\xB1", 1}}).WithLink(2),
           PresetDef(2, Long, {{"", 2}})});
    Edit(1);
    // The tab name is shown whole, 302 UTF-16 code units, not cut short.
    EXPECT_EQ(Combo("TabBox")->currentText().size(), 302);
    EXPECT_EQ(Combo("LinkSelect")->currentText(), QString::fromStdString("2 - " + Long));
    // Long entries must not widen the builder's minimum width.
    EXPECT_EQ(B()->minimumSizeHint().width(), Usual);
    // Their lists do not take the whole screen either.
    for (const char* Name : {"LinkSelect", "TabBox"}) {
        SCOPED_TRACE(Name);
        // Each popup list is opened and measured against the primary screen's free width.
        Combo(Name)->showPopup();
        QWidget* List = Combo(Name)->view()->window();
        ASSERT_TRUE(List->isVisible());
        EXPECT_LT(List->width(), QGuiApplication::primaryScreen()->availableGeometry().width());
        Combo(Name)->hidePopup();
    }
}

// --- The operator and the unit at odd moments -----------------------------------

TEST_F(Builder, ClosingTheMainWindowEndsTheProgramWhateverToolWindowIsOpen) {
    Start({PresetDef(1, "Walk-in")});
    // Three cases: the builder alone, the builder with its own asset browser, or only the view's
    // browser.
    enum Open { BuilderAlone, BuilderAndItsBrowser, ViewsBrowser };
    for (const Open Case : {BuilderAlone, BuilderAndItsBrowser, ViewsBrowser}) {
        SCOPED_TRACE(Case);
        Activate();
        if (Case == ViewsBrowser)
            View->Browser->show();
        else
            Edit(1);
        if (Case == BuilderAndItsBrowser)
            B()->Browser->show();
        bool LastClosed = false;
        // Records whether Qt reports the last window closed; the connection is dropped after each
        // round.
        const auto Watch = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { LastClosed = true; });
        // The program's own event loop: only there does a last closed window end it.
        QTimer::singleShot(0, Window.get(), [this] { Window->close(); });
        QTimer NotEnded; // fails the case rather than hanging
        NotEnded.setSingleShot(true);
        // After 5 s, exit(1) ends exec, so the code check fails.
        QObject::connect(&NotEnded, &QTimer::timeout, [] { QApplication::exit(1); });
        NotEnded.start(5000);
        const int Code = QApplication::exec();
        QObject::disconnect(Watch);
        EXPECT_TRUE(LastClosed);
        // exec returns 0 when the program ended by the last window closing.
        EXPECT_EQ(Code, 0);
        // The tool windows are hidden again for the next round.
        View->Browser->hide();
        B()->Browser->hide();
        B()->hide();
    }
}

TEST_F(Builder, ClosingTheUnitsTabWhileTheBuilderAndBrowserAreOpen) {
    Start({PresetDef(1, "Show").WithCanvases({CanvasDef{{Clip60}}, CanvasDef{}})});
    Edit(1);
    // Quad on, an unsaved name and the browser open, so the tab closes over unsaved work.
    CaptureStdout([&] { Box("QuadCheck")->click(); });
    Line("PresetNameBox")->setText("unsaved");
    B()->Browser->show();
    // QPointer turns null when the builder is destroyed.
    QPointer<PresetBuilder> Gone(B());
    // Emits the tab widget's close request for the unit's tab, as its close button would.
    CaptureStdout([&] { emit Window->findChild<QTabWidget*>("TamselTabs")->tabCloseRequested(0); });
    // The builder, held by the view, goes with the tab; the fixture's view pointer is cleared
    // before anything reads it.
    View = nullptr;
    EXPECT_TRUE(Gone.isNull());
    // Pending unit events are delivered and handled with no builder left; the stored name stays
    // "Show".
    TamselSim::FlushEvents();
    QApplication::processEvents();
    EXPECT_EQ(Stored(1).Name, "Show");
}

TEST_F(Builder, SavingWhileTheUnitIsOfflineGivesTheWorkBack) {
    Start({PresetDef(1, "Walk-in")});
    Edit(1);
    Line("PresetNameBox")->setText("Kept");
    // The unit goes offline after the preset was opened.
    TamselSim::SetOnline(UnitGUID, false);
    const std::string Err = Save();
    // The builder stays open with the name kept; stderr is shown if it is not.
    EXPECT_TRUE(B()->isVisible()) << Err;
    EXPECT_EQ(Line("PresetNameBox")->text(), "Kept");
    EXPECT_NE(Err.find("Failed to create preset with Name Kept"), std::string::npos) << Err;
}

TEST_F(Builder, EditedPresetDeletedOrChangedByTheUnitMeanwhile) {
    Start({PresetDef(1, "Walk-in"), PresetDef(2, "Other")});
    Edit(1);
    Line("NotesBox")->setText("mine");
    // Changed by someone else: the builder's edits are saved over it, and
    // what the builder left as it was keeps the other change.
    Change(1, [](Tamsel::Preset& P) { P.Name = "Theirs"; });
    // The unit's change does not reload the form.
    EXPECT_EQ(Line("NotesBox")->text(), "mine");
    Save();
    EXPECT_EQ(Stored(1).Notes, "mine");
    // Notes come from the builder; the name, untouched there, keeps the unit's rename.
    EXPECT_EQ(Stored(1).Name, "Theirs");
    Pump();

    // Deleted meanwhile: the unit refuses the update and the work stays.
    Edit(2);
    Line("NotesBox")->setText("kept");
    // Preset 2 is deleted on the unit while it is open in the builder.
    ASSERT_EQ(Unit->DeletePreset(2), 0);
    Pump();
    const std::string Err = Save();
    EXPECT_NE(Err.find("Failed to create preset with Name Other"), std::string::npos) << Err;
    // The update is refused and the preset is not recreated.
    EXPECT_FALSE(HasPreset(2));
    EXPECT_TRUE(B()->isVisible());
    EXPECT_EQ(Line("NotesBox")->text(), "kept");
}

// The snapshot of an edited preset goes when the builder is reset: the top
// preset deleted, a new tab's preset gets its key again, and is saved as the
// operator made it, also where that equals the old preset.
TEST_F(Builder, ANewPresetReusingTheKeyOfAnEditedOneIsSavedAsMade) {
    // Walk-in, key 4, is in Main at 1; Finale, key 5, is at 2, with notes "last" and loop 3.
    Start({PresetDef(4, "Walk-in", {{"", 1}}), PresetDef(5, "Finale", {{"", 2}}).WithNotes("last").WithLoop(3)});
    Edit(5);
    // Closing resets the builder, dropping what it kept of preset 5 as opened.
    CaptureStdout([&] { QTest::mouseClick(Button("CloseButton"), Qt::LeftButton); });
    ASSERT_EQ(Unit->DeletePreset(5), 0);
    Pump();
    // The new tab's preset is read back under key 5 again.
    CaptureStdout([&] { View->OnPresetTabCreated("Interval"); });
    ASSERT_TRUE(HasPreset(5));
    ASSERT_EQ(Stored(5).Name, "Untitled preset");
    // The form is set to Finale's old name, notes and loop, which must be saved even though they
    // match the deleted preset's.
    Line("PresetNameBox")->setText("Finale");
    Line("NotesBox")->setText("last");
    Spin("LoopSpin")->setValue(3);
    Save();
    const Tamsel::Preset Saved = Stored(5);
    EXPECT_EQ(Saved.Name, "Finale");
    EXPECT_EQ(Saved.Notes, "last");
    EXPECT_EQ(Saved.Loop, 3);
}

TEST_F(Builder, SaveKeepsWhatTheUnitViewChangedMeanwhile) {
    Start({PresetDef(1, "Show", {{"", 1}}).WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}}),
           PresetDef(2, "Other", {{"", 2}})});
    Edit(1);
    Line("NotesBox")->setText("mine");
    ClickPane(1); // takes Clip90 off the second canvas
    // Meanwhile the unit view sets marks, trims, volumes and the video
    // balance of both assets, and moves the preset within its tab.
    Change(1, [](Tamsel::Preset& P) {
        P.Gotos[3] = Tamsel::PresetMark{};
        P.Gotos[3].ID = 3;
        P.Gotos[3].TimeMS = 12000;
        P.Gotos[3].Name = "00:00:12";
        P.Countdowns[4] = Tamsel::PresetMark{};
        P.Countdowns[4].ID = 4;
        P.Countdowns[4].TimeMS = 30000;
        P.InPosition = 1000;
        P.OutPosition = 2000;
        // 0x1234 on all 16 channels.
        P.Volume.assign(16, 0x1234);
        for (Tamsel::CanvasInfo& C : P.Canvases)
            for (Tamsel::PinnedAsset& A : C.Assets)
                A.Brightness = 0.25f;
        // Index 5 in Main.
        P.TabDisplayOrder[""].Index = 5;
    });
    Save();
    const Tamsel::Preset Saved = Stored(1);
    // The builder's work...
    EXPECT_EQ(Saved.Notes, "mine");
    ASSERT_GE(Saved.Canvases.size(), 2u);
    ASSERT_EQ(Saved.Canvases[0].Assets.size(), 1u);
    EXPECT_TRUE(Saved.Canvases[1].Assets.empty());
    // ...over what the unit view changed.
    ASSERT_EQ(Saved.Gotos.count(3), 1u);
    EXPECT_EQ(Saved.Gotos.at(3).TimeMS, 12000);
    ASSERT_EQ(Saved.Countdowns.count(4), 1u);
    EXPECT_EQ(Saved.Countdowns.at(4).TimeMS, 30000);
    EXPECT_EQ(Saved.InPosition, 1000);
    EXPECT_EQ(Saved.OutPosition, 2000);
    EXPECT_EQ(Saved.Volume, std::vector<uint16_t>(16, 0x1234));
    EXPECT_EQ(Saved.Canvases[0].Assets[0].Brightness, 0.25f);
    EXPECT_EQ(Saved.TabDisplayOrder.at("").Index, 5u);

    // Moved to another tab in the builder, it is listed there alone.
    Pump();
    Edit(1);
    // "Stage" is used by no preset, so it is added to the list before being chosen.
    Combo("TabBox")->addItem("Stage");
    Combo("TabBox")->setCurrentText("Stage");
    Save();
    const Tamsel::Preset Moved = Stored(1);
    ASSERT_EQ(Moved.TabDisplayOrder.size(), 1u);
    EXPECT_EQ(Moved.TabDisplayOrder.count("Stage"), 1u);
    // Moved, the preset still keeps the mark the unit view set.
    EXPECT_EQ(Moved.Gotos.count(3), 1u);
}

// What the builder left as it was opened keeps what the unit view did to it
// meanwhile: a rename, a move to another tab, a new link; the builder's own
// edits are saved (a name edited in the builder wins, tested above).
TEST_F(Builder, SaveKeepsTheUnitsNameAndTabWhereTheBuilderLeftThem) {
    Start({PresetDef(1, "Show", {{"", 1}}).WithCanvases({CanvasDef{{Clip60}}}), PresetDef(2, "Other", {{"", 2}})});
    Edit(1);
    Line("NotesBox")->setText("mine");
    // While open, the unit renames it, links it to 2 and moves it to tab Stage.
    Change(1, [](Tamsel::Preset& P) {
        P.Name = "Renamed on the unit";
        P.Link = 2;
        P.TabDisplayOrder.clear();
        P.TabDisplayOrder["Stage"].TabID = "Stage";
    });
    Save();
    const Tamsel::Preset Saved = Stored(1);
    EXPECT_EQ(Saved.Notes, "mine");
    // The builder left name, link and tab as opened, so the unit's values are saved alongside the
    // builder's notes.
    EXPECT_EQ(Saved.Name, "Renamed on the unit");
    EXPECT_EQ(Saved.Link, 2);
    ASSERT_EQ(Saved.TabDisplayOrder.size(), 1u);
    EXPECT_EQ(Saved.TabDisplayOrder.count("Stage"), 1u);
}

// A canvas the builder left as it was keeps what the unit view changed on it
// meanwhile (a sizing set on its pane, the outputs a take routed it to); a
// canvas the builder changed is saved as the builder has it.
TEST_F(Builder, SaveKeepsTheUnitsCopyOfTheCanvasesTheBuilderLeft) {
    Start({PresetDef(1, "Show", {{"", 1}}).WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}})});
    Edit(1);
    ClickPane(1); // takes Clip90 off the second canvas
    // Holds the first asset's coordinates after the unit's change.
    Tamsel::Cube Sized{};
    Change(1, [&](Tamsel::Preset& P) {
        for (Tamsel::CanvasInfo& C : P.Canvases) {
            // Every canvas gets sink bit 8 added, and every asset is moved right by 10 and
            // narrowed by 20.
            C.SinkTypes = Tamsel::SinkType(C.SinkTypes | 8);
            for (Tamsel::PinnedAsset& A : C.Assets) {
                A.PinnedCoords.X += 10;
                A.PinnedCoords.Width -= 20;
            }
        }
        Sized = P.Canvases[0].Assets[0].PinnedCoords;
    });
    // The unit's copy of the first canvas, for comparing its sink types after the save.
    const Tamsel::CanvasInfo UnitsFirst = Stored(1).Canvases[0];
    Save();
    const Tamsel::Preset Saved = Stored(1);
    ASSERT_GE(Saved.Canvases.size(), 2u);
    ASSERT_EQ(Saved.Canvases[0].Assets.size(), 1u);
    // Canvas 1, untouched in the builder, keeps the unit's moved placement and sink types; canvas
    // 2, emptied in the builder, stays empty.
    EXPECT_TRUE(SamePlace(Saved.Canvases[0].Assets[0].PinnedCoords, Sized));
    EXPECT_EQ(Saved.Canvases[0].SinkTypes, UnitsFirst.SinkTypes);
    EXPECT_TRUE(Saved.Canvases[1].Assets.empty());
}

TEST_F(Builder, TheAssetBrowserGoesWithTheBuilderAndItsPane) {
    // Preset 1 has three canvases with Clip60 on the first; preset 2 has two empty canvases.
    const std::vector<PresetDef> Presets = {
        PresetDef(1, "Show", {{"", 1}}).WithCanvases({CanvasDef{{Clip60}}, CanvasDef{}, CanvasDef{}}),
        PresetDef(2, "Other", {{"", 2}}).WithCanvases({CanvasDef{}, CanvasDef{}})};
    // Each case ends the browser's use another way: closing, saving, toggling with Add, editing
    // another preset, spanning the pane it was opened for, or switching the quad.
    const struct {
        const char* What;
        std::function<void()> End;
    } Cases[] = {
        {"closed", [&] { CaptureStdout([&] { QTest::mouseClick(Button("CloseButton"), Qt::LeftButton); }); }},
        {"saved", [&] { Save(); }},
        {"toggled away",
         [&] { CaptureStdout([&] { QTest::mouseClick(Child<QPushButton>("AddPresetButton"), Qt::LeftButton); }); }},
        {"another preset edited", [&] { Edit(2); }},
        {"its pane spanned",
         [&] {
             CaptureStdout([&] {
                 QTest::mouseClick(Pane(1)->findChild<QPushButton*>("SpanButton"), Qt::LeftButton);
                 QApplication::processEvents();
             });
         }},
        {"the quad layout switched", [&] { CaptureStdout([&] { Box("QuadCheck")->click(); }); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        // Start runs anew for each case, so the previous save or span does not carry over.
        Start(Presets);
        Edit(1);
        // The empty second pane opens the browser.
        ClickPane(1);
        ASSERT_TRUE(B()->Browser->isVisible());
        C.End();
        EXPECT_FALSE(B()->Browser->isVisible());
        // Where the case hid the builder, preset 2 is opened so that there is a working preset to
        // compare.
        if (!B()->isVisible())
            Edit(2);
        // A choice in the browser, had it stayed open, lands nowhere.
        const Tamsel::Preset Before = *B()->CurrentPreset;
        CaptureStderr(
            [&] { CaptureStdout([&] { emit B()->Browser->ItemsChosen({QString::fromStdString(Clip90)}); }); });
        EXPECT_TRUE(SamePreset(*B()->CurrentPreset, Before));
    }
}

TEST_F(Builder, QuadBoxShowsWhetherTheLayoutIsQuadAfterASplit) {
    Start({PresetDef(1, "Quad").WithCanvases({CanvasDef{{Clip60}}})});
    Edit(1);
    // Quad on: one canvas with Clip60.
    CaptureStdout([&] { Box("QuadCheck")->click(); });
    ASSERT_EQ(B()->CurrentPreset->Canvases.size(), 1u);
    CaptureStdout([&] {
        // Unspan on the quad splits it in two; the box follows the layout and unchecks, yet the
        // split canvases, with four outputs between them, stay.
        QTest::mouseClick(Pane(0)->findChild<QPushButton*>("UnspanButton"), Qt::LeftButton);
        QApplication::processEvents();
    });
    EXPECT_FALSE(Box("QuadCheck")->isChecked());
    // What the split made stays: the quad switch did not run again.
    ASSERT_EQ(B()->CurrentPreset->Canvases.size(), 2u);
    EXPECT_EQ(Working(0).CanvasCfg.NumOutputs + Working(1).CanvasCfg.NumOutputs, 4u);
    EXPECT_EQ(Working(0).Assets.size(), 1u);
    // Checked again by the operator, it makes the quad canvas.
    CaptureStdout([&] { Box("QuadCheck")->click(); });
    ASSERT_EQ(B()->CurrentPreset->Canvases.size(), 1u);
    EXPECT_EQ(Working(0).CanvasCfg.Orientation.Orientation, Tamsel::Standard);
}

TEST_F(Builder, RapidQuadTogglesLeaveAConsistentLayout) {
    Start({PresetDef(1, "Wall").WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}, CanvasDef{}})});
    Edit(1);
    // Switching off gives empty singles, so the asset goes at the first "off".
    for (int I = 0; I < 9; ++I)
        CaptureStdout([&] { Box("QuadCheck")->click(); });
    // Nine clicks from unchecked end checked: five on, four off.
    ASSERT_TRUE(Box("QuadCheck")->isChecked());
    // Still one pane and four panels after the toggles.
    EXPECT_EQ(B()->LayoutSimulator->Panes.size(), 1);
    EXPECT_EQ(PanelTitles(), QStringList({"Player 1", "Player 2", "Player 3", "Player 4"}));
    Save();
    const Tamsel::Preset Saved = Stored(1);
    ASSERT_EQ(Saved.Canvases.size(), 1u);
    EXPECT_EQ(Saved.Canvases[0].CanvasCfg.Orientation.Orientation, Tamsel::Standard);
    EXPECT_EQ(Saved.Canvases[0].CanvasCfg.NumOutputs, 4u);
    EXPECT_EQ(Saved.Canvases[0].CanvasCfg.Dimensions.Width, 3840);
    // The saved quad is empty, since the asset went with the first switch off.
    EXPECT_TRUE(Saved.Canvases[0].Assets.empty());
}

TEST_F(Builder, UntouchedTextsTheFormCannotHoldAreCompiledAsLoaded) {
    // Bytes that are no UTF-8 (an older client's Latin-1) in the name, the
    // notes and a tab key: compiling other changes must not rewrite them.
    const std::string Name = "Caf\xE9 <b>&amp;</b>", Notes = "\xFF\xFEnotes", Tab = "B\xE9";
    Start({PresetDef(1, "Walk-in", {{"", 1}, {"A", 1}})});
    // The unit's copy is loaded with those bytes, and its tab A entry is replaced by the odd key
    // at index 4 while Main stays.
    Tamsel::Preset Loaded = Stored(1);
    Loaded.Name = Name;
    Loaded.Notes = Notes;
    Loaded.TabDisplayOrder.erase("A");
    Tamsel::TabOrdering Entry{};
    Entry.TabID = Tab;
    Entry.Index = 4;
    Loaded.TabDisplayOrder[Tab] = Entry;
    // Loaded straight into the form with SetPreset.
    CaptureStdout([&] { B()->SetPreset(Loaded, false); });
    // Only the fade is changed: 3 s compiles to 3000 ms, while the name, notes and tab key keep
    // their bytes.
    Box("FadeCheck")->click();
    Spin("FadeSpin")->setValue(3);
    Tamsel::Preset P = Compiled();
    EXPECT_EQ(P.Name, Name);
    EXPECT_EQ(P.Notes, Notes);
    ASSERT_EQ(P.TabDisplayOrder.size(), 2u);
    ASSERT_EQ(P.TabDisplayOrder.count(Tab), 1u);
    EXPECT_EQ(P.TabDisplayOrder.at(Tab).Index, 4);
    EXPECT_EQ(P.FadeOutMS, 3000);

    // Typed over, they are compiled as typed.
    Line("PresetNameBox")->setText("Caf\u00E9");
    Line("NotesBox")->setText("");
    P = Compiled();
    // The typed name compiles to UTF-8.
    EXPECT_EQ(P.Name, "Caf\xC3\xA9");
    EXPECT_EQ(P.Notes, "");
}

TEST_F(Builder, CanvasesOfOddSizesOpenSwitchAndSave) {
    const struct {
        int32_t Width, Height;
        int32_t QuadWidth, QuadHeight;
    } Cases[] = {
        {0, 0, 0, 0}, {-5, 10, -10, 20}, {1, 100000, 2, 200000}, {2147483647, 2147483647, 2147483647, 2147483647}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Width) + "x" + std::to_string(C.Height));
        Start({PresetDef(1, "Odd").WithCanvases({CanvasDef{{Clip60}}, CanvasDef{}})});
        // Every stored canvas gets the odd size before the preset is opened.
        Change(1, [&](Tamsel::Preset& P) {
            for (Tamsel::CanvasInfo& Canvas : P.Canvases)
                Canvas.CanvasCfg.Dimensions = {C.Width, C.Height};
        });
        Edit(1);
        CaptureStderr([&] { CaptureStdout([&] { Box("QuadCheck")->click(); }); });
        ASSERT_EQ(B()->CurrentPreset->Canvases.size(), 1u);
        EXPECT_EQ(Working(0).CanvasCfg.Dimensions.Width, C.QuadWidth);
        EXPECT_EQ(Working(0).CanvasCfg.Dimensions.Height, C.QuadHeight);
        // Four player panels remain, whatever the size.
        EXPECT_EQ(PanelTitles().size(), 4);
        Save();
        // The quad saves as one canvas.
        EXPECT_EQ(Stored(1).Canvases.size(), 1u);
    }
}

} // namespace
