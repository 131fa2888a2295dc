// The video balance panel and the two volume sliders of the selected preset.

#include "unitfixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace UnitViewTest;

namespace {

class SidePanels : public UnitView {
protected:
    void ShowPreset(int PK) {
        Unit->SelectPreset(PK);
        Pump();
    }
    QComboBox* Players() { return Child<QComboBox>("ActivePlayerSel"); }
    QSlider* Slider(const char* Name) { return Child<QSlider>(Name); }
    // Stores the picture settings of the preset's asset on canvas Index, as
    // another operator would, and lets the view hear of it.
    void StorePicture(int PK, size_t Index, float Brightness, float Contrast, float Saturation, float Hue) {
        Tamsel::Preset P = Stored(PK);
        ASSERT_LT(Index, P.Canvases.size());
        Tamsel::PinnedAsset& A = P.Canvases[Index].Assets.at(0);
        A.Brightness = Brightness;
        A.Contrast = Contrast;
        A.Saturation = Saturation;
        A.Hue = Hue;
        ASSERT_EQ(Unit->UpdatePreset(P), 0);
        TamselSim::ResetCallCounts();
        Pump();
    }
    const Tamsel::PinnedAsset& StoredAsset(int PK, size_t Canvas) {
        Kept = Stored(PK);
        return Kept.Canvases.at(Canvas).Assets.at(0);
    }
    std::vector<int> Levels(int PK) {
        const Tamsel::Preset P = Stored(PK);
        return std::vector<int>(P.Volume.begin(), P.Volume.end());
    }
    // A key press as the operator makes it on a focused slider.
    void Press(QSlider* S, int Key) { QTest::keyClick(S, Qt::Key(Key)); }

private:
    Tamsel::Preset Kept;
};

std::vector<int> SliderValues(const std::vector<QSlider*>& Sliders) {
    std::vector<int> Values;
    for (const QSlider* S : Sliders)
        Values.push_back(S->value());
    return Values;
}

} // namespace

TEST_F(SidePanels, PlayerListNamesEachCanvasByItsFirstPlayerAndKeepsTheChoice) {
    // Canvases on outputs 1-2 and 3: players 1 and 3.
    Start({PresetDef(1, "A").WithCanvases({CanvasDef{{Clip60}, 2}, CanvasDef{{Clip90}, 1}})});
    ShowPreset(1);
    ASSERT_EQ(Players()->count(), 2);
    EXPECT_EQ(Players()->itemText(0), "Player 1");
    EXPECT_EQ(Players()->itemText(1), "Player 3");
    StorePicture(1, 1, 0.1f, 0.2f, 0.3f, 0.4f);
    Players()->setCurrentIndex(1);
    EXPECT_EQ(SliderValues({Slider("BrightnessSel"), Slider("ContrastSel"), Slider("SaturationSel"), Slider("HueSel")}),
              std::vector<int>({10, 20, 30, 40}));

    // A rebuild keeps player 3 and writes nothing back; refilling the list
    // asks the unit for nothing.
    TamselSim::ResetCallCounts();
    Unit->Take(1);
    Pump();
    EXPECT_EQ(Players()->currentText(), "Player 3");
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
    const Tamsel::Preset P = Stored(1);
    TamselSim::ResetCallCounts();
    View->SetVideoSliderPlayers(P);
    EXPECT_EQ(Players()->currentText(), "Player 3");
    EXPECT_EQ(TamselSim::CallCount("GetPresets"), 0);
}

TEST_F(SidePanels, ShownValuesAreRoundedAndNeverWrittenBack) {
    Start({PresetDef(1, "A").WithVolume({30000, 20000})});
    ShowPreset(1);
    // 39 as the slider itself writes it: 39 x 0.01 in single precision.
    StorePicture(1, 0, 0.5f, -0.25f, 0.29f, 39 * 0.01f);
    EXPECT_EQ(SliderValues({Slider("BrightnessSel"), Slider("ContrastSel"), Slider("SaturationSel"), Slider("HueSel")}),
              std::vector<int>({50, -25, 29, 39}));
    EXPECT_EQ(SliderValues({Slider("LChannel"), Slider("RChannel")}), std::vector<int>({30000, 20000}));
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
    EXPECT_EQ(StoredAsset(1, 0).Saturation, 0.29f);
    EXPECT_EQ(Levels(1), std::vector<int>({30000, 20000}));

    // One key press writes once, and the slider stays where the key put it
    // when the unit reports the value (40 x 0.01 is just below 0.4).
    Press(Slider("HueSel"), Qt::Key_Right);
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 1);
    EXPECT_EQ(StoredAsset(1, 0).Hue, 40 * 0.01f);
    Pump();
    EXPECT_EQ(Slider("HueSel")->value(), 40);
    Press(Slider("HueSel"), Qt::Key_PageUp);
    EXPECT_EQ(StoredAsset(1, 0).Hue, 0.5f);
    EXPECT_EQ(StoredAsset(1, 0).Saturation, 0.29f);
}

TEST_F(SidePanels, AVolumeKeyPressWritesBothBoundLevelsOnce) {
    struct Case {
        std::vector<int> Stored;
        const char* Slider;
        std::vector<int> Written;
    };
    // Bound channels (the view's only setting) write both levels; a preset
    // without two levels gets two.
    for (const Case& C :
         {Case{{30000, 20000}, "LChannel", {30001, 30001}}, Case{{30000, 20000}, "RChannel", {20001, 20001}},
          Case{{}, "LChannel", {1, 1}}, Case{{500}, "RChannel", {1, 1}}}) {
        Start({PresetDef(1, "A").WithVolume(C.Stored)});
        ShowPreset(1);
        TamselSim::ResetCallCounts();
        Press(Slider(C.Slider), Qt::Key_Up);
        EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 1) << C.Slider;
        EXPECT_EQ(Levels(1), C.Written) << C.Slider << " from " << C.Stored.size() << " levels";
    }
}

TEST_F(SidePanels, ResetZeroesTheBalanceOfASingleAssetOnly) {
    Start({PresetDef(1, "One").WithCanvases({CanvasDef{{Clip60}}}),
           PresetDef(2, "Two").WithCanvases({CanvasDef{{Clip60, Clip90}}})});
    for (int PK : {1, 2}) {
        Tamsel::Preset P = Stored(PK);
        for (Tamsel::PinnedAsset& A : P.Canvases[0].Assets)
            A.Brightness = A.Contrast = A.Saturation = A.Hue = 0.3f;
        ASSERT_EQ(Unit->UpdatePreset(P), 0);
    }
    ShowPreset(1);
    TamselSim::ResetCallCounts();
    QTest::mouseClick(Child<QPushButton>("ResetVideoButton"), Qt::LeftButton);
    const Tamsel::PinnedAsset& A = StoredAsset(1, 0);
    EXPECT_EQ(std::vector<float>({A.Brightness, A.Contrast, A.Saturation, A.Hue}), std::vector<float>(4, 0.0f));
    Pump();
    EXPECT_EQ(SliderValues({Slider("BrightnessSel"), Slider("HueSel")}), std::vector<int>({0, 0}));

    ShowPreset(2);
    TamselSim::ResetCallCounts();
    QTest::mouseClick(Child<QPushButton>("ResetVideoButton"), Qt::LeftButton);
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
    EXPECT_EQ(Stored(2).Canvases[0].Assets[1].Hue, 0.3f);
}

TEST_F(SidePanels, TheTableIsPaintedAgainAfterAFailedWrite) {
    Start({PresetDef(1, "A")});
    ShowPreset(1);
    // A write hides the table's repaints until the unit reports the change.
    Press(Slider("BrightnessSel"), Qt::Key_Right);
    EXPECT_FALSE(Table()->updatesEnabled());
    Pump();
    EXPECT_TRUE(Table()->updatesEnabled());
    // A failed one brings no report.
    TamselSim::FailNextCalls("UpdatePreset", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    Press(Slider("BrightnessSel"), Qt::Key_Right);
    EXPECT_TRUE(Table()->updatesEnabled());
    EXPECT_EQ(StoredAsset(1, 0).Brightness, 0.01f);
}

TEST_F(SidePanels, ARebuildLeavesASliderTheOperatorHolds) {
    Start({PresetDef(1, "A").WithVolume({1000, 1000})});
    ShowPreset(1);
    QSlider* Held = Slider("ContrastSel");
    QSlider* Left = Slider("LChannel");
    Held->setSliderDown(true);
    Left->setSliderDown(true);
    Tamsel::Preset P = Stored(1);
    P.Canvases[0].Assets[0].Contrast = 0.7f;
    P.Volume = {9000, 9000};
    ASSERT_EQ(Unit->UpdatePreset(P), 0);
    Pump();
    EXPECT_EQ(Held->value(), 0);
    EXPECT_EQ(Left->value(), 1000);
    EXPECT_EQ(Slider("RChannel")->value(), 9000);
    Held->setSliderDown(false);
    Left->setSliderDown(false);
    Unit->Take(1);
    Pump();
    EXPECT_EQ(Held->value(), 70);
    EXPECT_EQ(Left->value(), 9000);
}

TEST_F(SidePanels, AGoneSelectedPresetLeavesNothingShownToWrite) {
    Start({PresetDef(1, "A", {{"", 1}})
               .WithVolume({30000, 20000})
               .WithGotos({{1, 10000, "Go"}})
               .WithCountdowns({{2, 20000, "Count"}}),
           PresetDef(2, "B", {{"", 2}}).WithVolume({100, 200})});
    ShowPreset(1);
    StorePicture(1, 0, 0.5f, -0.25f, 0.1f, 0.2f);
    const std::vector<QSlider*> Sliders = {Slider("BrightnessSel"), Slider("ContrastSel"), Slider("SaturationSel"),
                                           Slider("HueSel"),        Slider("LChannel"),    Slider("RChannel")};
    ASSERT_EQ(SliderValues(Sliders), std::vector<int>({50, -25, 10, 20, 30000, 20000}));
    ASSERT_EQ(ListedIDs(GotosList()), std::vector<int>({1}));

    Unit->DeletePreset(1);
    TamselSim::ResetCallCounts();
    Pump();
    EXPECT_EQ(Players()->count(), 0);
    EXPECT_EQ(SliderValues(Sliders), std::vector<int>(6, 0));
    EXPECT_TRUE(ListedIDs(GotosList()).empty());
    EXPECT_TRUE(ListedIDs(CountdownsList()).empty());

    // Nothing the operator does on the panels reaches the unit.
    for (QSlider* S : Sliders)
        Press(S, Qt::Key_Up);
    for (const char* Button : {"ResetVideoButton", "GotosNewButton", "CDNewButton", "GotosDeleteButton"})
        QTest::mouseClick(Child<QPushButton>(Button), Qt::LeftButton);
    for (const char* Command : {"UpdatePreset", "CreateGoto", "CreateCountdown", "DeleteGoto"})
        EXPECT_EQ(TamselSim::CallCount(Command), 0) << Command;

    // The next selection shows its own values.
    ShowPreset(2);
    EXPECT_EQ(Players()->currentText(), "Player 1");
    EXPECT_EQ(SliderValues(Sliders), std::vector<int>({0, 0, 0, 0, 100, 200}));
}

// The panels show one preset; the operator's moves change that one, also
// while the unit's selection is on its way to another.
TEST_F(SidePanels, MovesWriteThePresetThePanelsShow) {
    Start(
        {PresetDef(1, "A", {{"", 1}}).WithVolume({1000, 1000}), PresetDef(2, "B", {{"", 2}}).WithVolume({2000, 2000})});
    ShowPreset(1);
    // Another client selects preset 2; the panels follow with the unit's report.
    Unit->SelectPreset(2);
    Press(Slider("BrightnessSel"), Qt::Key_Right);
    Press(Slider("LChannel"), Qt::Key_Up);
    EXPECT_EQ(StoredAsset(1, 0).Brightness, 0.01f);
    EXPECT_EQ(Levels(1), std::vector<int>({1001, 1001}));
    EXPECT_EQ(StoredAsset(2, 0).Brightness, 0.0f);
    EXPECT_EQ(Levels(2), std::vector<int>({2000, 2000}));

    // A slider held while the unit selects another preset goes on writing
    // the preset it was grabbed on; once let go it shows the new one.
    struct Case {
        const char* Slider;
        int DraggedTo;
    };
    for (const Case& C : {Case{"ContrastSel", 30}, Case{"RChannel", 4000}}) {
        ShowPreset(1);
        QSlider* Held = Slider(C.Slider);
        Held->setSliderDown(true);
        ShowPreset(2);
        Held->setValue(C.DraggedTo); // the drag goes on
        Held->setSliderDown(false);
        EXPECT_EQ(StoredAsset(2, 0).Contrast, 0.0f) << C.Slider;
        EXPECT_EQ(Levels(2), std::vector<int>({2000, 2000})) << C.Slider;
    }
    EXPECT_EQ(StoredAsset(1, 0).Contrast, 30 * 0.01f);
    EXPECT_EQ(Levels(1), std::vector<int>({4000, 4000}));
    Pump();
    EXPECT_EQ(SliderValues({Slider("ContrastSel"), Slider("RChannel")}), std::vector<int>({0, 2000}));
}

// A move the unit refuses, or never hears of, leaves the panels showing what
// the unit last reported: a key press at once, a drag once let go.
TEST_F(SidePanels, ARefusedMoveShowsTheUnitsValuesAgain) {
    Start({PresetDef(1, "A").WithVolume({1000, 2000})});
    ShowPreset(1);
    StorePicture(1, 0, 0.1f, 0.2f, 0.3f, 0.4f);
    const std::vector<QSlider*> Sliders = {Slider("BrightnessSel"), Slider("ContrastSel"), Slider("SaturationSel"),
                                           Slider("HueSel"),        Slider("LChannel"),    Slider("RChannel")};
    const std::vector<int> Reported = {10, 20, 30, 40, 1000, 2000};
    for (QSlider* S : Sliders) {
        TamselSim::FailNextCalls("UpdatePreset", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
        Press(S, Qt::Key_Up);
        EXPECT_EQ(SliderValues(Sliders), Reported) << S->objectName().toStdString();
    }

    QSlider* Held = Slider("HueSel");
    TamselSim::FailNextCalls("UpdatePreset", 2, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    Held->setSliderDown(true);
    Held->setValue(45);
    Held->setValue(50);
    EXPECT_EQ(Held->value(), 50); // held: the operator's hand decides
    Held->setSliderDown(false);
    EXPECT_EQ(Held->value(), 40);

    TamselSim::SetOnline(UnitGUID, false);
    TamselSim::ResetCallCounts();
    Press(Slider("ContrastSel"), Qt::Key_Up);
    Press(Slider("LChannel"), Qt::Key_Up);
    EXPECT_EQ(SliderValues(Sliders), Reported);
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
    TamselSim::SetOnline(UnitGUID, true);
    ASSERT_TRUE(Unit->Reconnect());
    const Tamsel::PinnedAsset& A = StoredAsset(1, 0);
    EXPECT_EQ(std::vector<float>({A.Brightness, A.Contrast, A.Saturation, A.Hue}),
              std::vector<float>({0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(Levels(1), std::vector<int>({1000, 2000}));
}

// The player list belongs to the preset the panels show, whatever row the
// table has selected, or none at all.
TEST_F(SidePanels, ThePlayerChoiceShowsAndWritesThePresetThePanelsShow) {
    Start({PresetDef(1, "A", {{"", 1}}).WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}}),
           PresetDef(2, "B", {{"Other", 1}})});
    ShowPreset(1);
    StorePicture(1, 0, 0.5f, 0.0f, 0.0f, 0.0f);
    StorePicture(1, 1, -0.5f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(Slider("BrightnessSel")->value(), 50);
    CaptureStdout([&] {
        View->SwitchToPresetTab("Other");
        View->AcceptPresetStates();
    });
    ASSERT_EQ(RowPKs(), std::vector<int>({2}));
    ASSERT_TRUE(Table()->selectedItems().isEmpty());
    ASSERT_EQ(Players()->count(), 2);

    TamselSim::ResetCallCounts();
    Players()->setCurrentIndex(1);
    EXPECT_EQ(Players()->currentText(), "Player 2");
    EXPECT_EQ(Slider("BrightnessSel")->value(), -50);
    Press(Slider("BrightnessSel"), Qt::Key_Right);
    EXPECT_EQ(StoredAsset(1, 1).Brightness, -49 * 0.01f);
    EXPECT_EQ(StoredAsset(1, 0).Brightness, 0.5f);
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 1);

    // A player whose canvas holds no single asset has no values to show.
    Tamsel::Preset Two = Stored(2);
    Two.Canvases[0].Assets.push_back(Two.Canvases[0].Assets[0]);
    ASSERT_EQ(Unit->UpdatePreset(Two), 0);
    Players()->setCurrentIndex(0);
    ASSERT_EQ(Slider("BrightnessSel")->value(), 50);
    CaptureStderr([&] { ShowPreset(2); });
    EXPECT_EQ(Players()->currentText(), "Player 1");
    EXPECT_EQ(Slider("BrightnessSel")->value(), 0);
}

TEST_F(SidePanels, VolumeSlidersShowTheLevelsThePresetHolds) {
    struct Case {
        std::vector<int> Stored;
        std::vector<int> Shown;
    };
    for (const Case& C : {Case{{500}, {500, 0}}, Case{{}, {0, 0}}, Case{{700, 800, 900}, {700, 800}}}) {
        Start({PresetDef(1, "A", {{"", 1}}).WithVolume({30000, 20000}),
               PresetDef(2, "B", {{"", 2}}).WithVolume(C.Stored)});
        ShowPreset(1);
        ASSERT_EQ(SliderValues({Slider("LChannel"), Slider("RChannel")}), std::vector<int>({30000, 20000}));
        ShowPreset(2);
        EXPECT_EQ(SliderValues({Slider("LChannel"), Slider("RChannel")}), C.Shown) << C.Stored.size() << " levels";
        EXPECT_EQ(Levels(2), C.Stored); // shown, not written
    }
}
