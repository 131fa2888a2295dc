// The clock and the preset state machine of a simulated unit.
#include "simfixture.h"

using namespace Tamsel;

namespace {
// Demo assets on the Kona unit and their durations.
const std::string Opening = "/mnt/Assets/Opening.mp4"; // 20000 ms
// The tests below depend on these two durations.
const std::string Loop = "/mnt/Assets/Loop.mov";       // 10000 ms
} // namespace

// Create reads back the new preset's key on the assumption that GetPresets lists the newest preset
// last.
class Playback : public SimFixture {
protected:
    int32_t Create(Preset P) {
        std::vector<Preset> Before;
        Unit->GetPresets(Before);
        EXPECT_EQ(Unit->CreatePreset(P), TAMSEL_STATUS_OK);
        std::vector<Preset> After;
        Unit->GetPresets(After);
        return After.back().PK;
    }
};

// TRT is the longest asset across all canvases, here max(10000, 20000). A preset with no canvases
// has a TRT of 0 and cannot be taken.
TEST_F(Playback, TrtIsTheLongestAssetAndZeroWithoutAssets) {
    Preset P = PresetWith(Loop);
    CanvasInfo Second = P.Canvases[0];
    Second.Assets[0].FullPath = Opening;
    P.Canvases.push_back(Second);
    const int32_t PK = Create(P);
    EXPECT_EQ(StateOf(PK).TRT, 20000);

    Preset Empty{};
    const int32_t EmptyPK = Create(Empty);
    EXPECT_EQ(StateOf(EmptyPK).TRT, 0);
    EXPECT_NE(Unit->Take(EmptyPK), TAMSEL_STATUS_OK);
    EXPECT_FALSE(StateOf(EmptyPK).IsPlaying);
}

// A preset's TRT is kept between calls; a preset that takes over its key
// brings its own.
TEST_F(Playback, TrtFollowsThePresetThatTakesOverAKey) {
    // Demo preset 1 shows Opening. Recreating key 1 with Loop must report 10000, not the 20000 the
    // old preset had.
    ASSERT_EQ(StateOf(1).TRT, 20000); // Opening
    ASSERT_EQ(Unit->DeletePreset(1), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->CreatePreset(PresetWith(Loop, 1)), TAMSEL_STATUS_OK);
    EXPECT_EQ(StateOf(1).TRT, 10000);
    // A pulled mirror copy: the Windows unit's preset 1 shows a file on its
    // own drive D:, which this unit lacks.
    ASSERT_EQ(Unit->AddMirror("!127.0.0.2"), TAMSEL_STATUS_OK);
    // The pull replaces this unit's presets with the Windows unit's. That unit's preset 1,
    // "Welcome", names a D: file this unit cannot see, so its TRT is 0.
    std::vector<Preset> Presets;
    ASSERT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_OK);
    ASSERT_EQ(Presets.at(0).Name, "Welcome");
    EXPECT_EQ(StateOf(1).TRT, 0);
}

// Time counts down from the in point. After 250 ms it is 8000-250 = 7750, and after 4700 more it
// is 3050. The next 100 ms crosses the out point of 3000, so playback ends and timecode is no
// longer available.
TEST_F(Playback, TakeCountsDownFromTheInPointAndEndsAtTheOutPoint) {
    Preset P = PresetWith(Loop);
    P.InPosition = 8000;
    P.OutPosition = 3000;
    const int32_t PK = Create(P);
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    EXPECT_TRUE(StateOf(PK).IsPlaying);
    EXPECT_EQ(TimeOf(PK), 8000);
    TamselSim::Advance(250);
    EXPECT_EQ(TimeOf(PK), 7750);
    TamselSim::Advance(4700);
    EXPECT_EQ(TimeOf(PK), 3050);
    TamselSim::Advance(100);
    EXPECT_FALSE(StateOf(PK).IsPlaying);
    TimeCode Code{};
    EXPECT_NE(Unit->GetTimeCode(PK, Code), TAMSEL_STATUS_OK);
}

// Taking a playing preset again restarts it at the full 10000, not at the 6000 it had reached. An
// in point equal to the out point leaves nothing to play, so the take is refused.
TEST_F(Playback, TakeRestartsAPlayingPresetAndRefusesAnEmptyRange) {
    const int32_t PK = Create(PresetWith(Loop));
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    TamselSim::Advance(4000);
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    EXPECT_EQ(TimeOf(PK), 10000);

    Preset Bad = PresetWith(Loop);
    Bad.InPosition = 2000;
    Bad.OutPosition = 2000;
    const int32_t BadPK = Create(Bad);
    EXPECT_NE(Unit->Take(BadPK), TAMSEL_STATUS_OK);
    EXPECT_FALSE(StateOf(BadPK).IsPlaying);
}

// With Loop = 2 the preset plays three passes of 10000 ms. CurrentLoop goes 0, 1, 2 as each pass
// wraps back to 10000. At 29900 ms it is still playing. At 30000 it ends and CurrentLoop returns
// to 0.
TEST_F(Playback, LoopsCountFromZeroThenEnd) {
    Preset P = PresetWith(Loop);
    P.Loop = 2;
    const int32_t PK = Create(P);
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    EXPECT_EQ(StateOf(PK).CurrentLoop, 0u);
    TamselSim::Advance(10000);
    EXPECT_EQ(StateOf(PK).CurrentLoop, 1u);
    EXPECT_EQ(TimeOf(PK), 10000);
    TamselSim::Advance(10000);
    EXPECT_EQ(StateOf(PK).CurrentLoop, 2u);
    TamselSim::Advance(9900);
    EXPECT_TRUE(StateOf(PK).IsPlaying);
    TamselSim::Advance(100);
    EXPECT_FALSE(StateOf(PK).IsPlaying);
    EXPECT_EQ(StateOf(PK).CurrentLoop, 0u);
}

// With -1 the preset wraps forever. After seven full passes CurrentLoop is 7 and it is still
// playing.
TEST_F(Playback, EndlessLoopNeverEnds) {
    Preset P = PresetWith(Loop);
    P.Loop = -1;
    const int32_t PK = Create(P);
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    TamselSim::Advance(10000 * 7);
    EXPECT_TRUE(StateOf(PK).IsPlaying);
    EXPECT_EQ(StateOf(PK).CurrentLoop, 7u);
}

// The out point of 1000 is reached after 9000 ms. The preset then stays playing and paused at 1000
// for the remaining 3000 ms instead of ending.
TEST_F(Playback, FreezeAtEndHoldsTheOutPointPaused) {
    Preset P = PresetWith(Loop);
    P.FreezeAtEnd = true;
    P.OutPosition = 1000;
    const int32_t PK = Create(P);
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    TamselSim::Advance(12000);
    const PresetState S = StateOf(PK);
    EXPECT_TRUE(S.IsPlaying);
    EXPECT_TRUE(S.IsPaused);
    EXPECT_EQ(TimeOf(PK), 1000);
}

// When the first preset ends after 10000 ms, the preset its Link names starts at that preset's own
// full length.
TEST_F(Playback, AnEndedPresetTakesItsLink) {
    const int32_t Second = Create(PresetWith(Opening));
    Preset First = PresetWith(Loop);
    First.Link = Second;
    const int32_t FirstPK = Create(First);
    ASSERT_EQ(Unit->Take(FirstPK), TAMSEL_STATUS_OK);
    TamselSim::Advance(10000);
    EXPECT_FALSE(StateOf(FirstPK).IsPlaying);
    EXPECT_TRUE(StateOf(Second).IsPlaying);
    EXPECT_EQ(TimeOf(Second), 20000);
}

// Each preset keeps its own clock: A is at 10000-2000 = 8000 and B at 20000-1000 = 19000.
TEST_F(Playback, PresetsPlaySideBySide) {
    const int32_t A = Create(PresetWith(Loop));
    const int32_t B = Create(PresetWith(Opening));
    ASSERT_EQ(Unit->Take(A), TAMSEL_STATUS_OK);
    TamselSim::Advance(1000);
    ASSERT_EQ(Unit->Take(B), TAMSEL_STATUS_OK);
    TamselSim::Advance(1000);
    EXPECT_EQ(TimeOf(A), 8000);
    EXPECT_EQ(TimeOf(B), 19000);
}

// While running there are two level channels, each within 0..255 and not both zero. While paused
// the time holds at 9000 through 3000 ms and the levels read zero. Pause toggles, while SetPause,
// UnsetPause and SetPausedState set the state directly. After resuming, 500 ms brings the time to
// 8500.
TEST_F(Playback, PauseStopsTheClockAndZeroesTheLevels) {
    const int32_t PK = Create(PresetWith(Loop));
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    TamselSim::Advance(1000);
    TimeCode Running{};
    ASSERT_EQ(Unit->GetTimeCode(PK, Running), TAMSEL_STATUS_OK);
    ASSERT_EQ(Running.VUData.size(), 2u);
    for (int32_t Level : Running.VUData) {
        EXPECT_GE(Level, 0);
        EXPECT_LE(Level, 255);
    }
    EXPECT_NE(Running.VUData, (std::vector<int32_t>{0, 0}));

    ASSERT_EQ(Unit->Pause(PK), TAMSEL_STATUS_OK);
    EXPECT_TRUE(StateOf(PK).IsPaused);
    EXPECT_TRUE(StateOf(PK).IsPlaying);
    TamselSim::Advance(3000);
    TimeCode Paused{};
    ASSERT_EQ(Unit->GetTimeCode(PK, Paused), TAMSEL_STATUS_OK);
    EXPECT_EQ(Paused.Time, 9000);
    EXPECT_EQ(Paused.VUData, (std::vector<int32_t>{0, 0}));

    ASSERT_EQ(Unit->Pause(PK), TAMSEL_STATUS_OK); // toggles back
    TamselSim::Advance(500);
    EXPECT_EQ(TimeOf(PK), 8500);

    EXPECT_EQ(Unit->SetPause(PK), TAMSEL_STATUS_OK);
    EXPECT_TRUE(StateOf(PK).IsPaused);
    EXPECT_EQ(Unit->SetPausedState(PK, false), TAMSEL_STATUS_OK);
    EXPECT_FALSE(StateOf(PK).IsPaused);
    EXPECT_EQ(Unit->SetPausedState(PK, true), TAMSEL_STATUS_OK);
    EXPECT_EQ(Unit->UnsetPause(PK), TAMSEL_STATUS_OK);
    EXPECT_FALSE(StateOf(PK).IsPaused);
}

// Pause, End and SeekTo are refused for a preset that is not playing, and Take is refused for a
// key that does not exist.
TEST_F(Playback, PauseEndAndSeekNeedAPlayingPreset) {
    const int32_t PK = Create(PresetWith(Loop));
    EXPECT_NE(Unit->Pause(PK), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->End(PK), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->SeekTo(PK, 100), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->Take(9999), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    EXPECT_EQ(Unit->End(PK), TAMSEL_STATUS_OK);
    EXPECT_FALSE(StateOf(PK).IsPlaying);
}

// A seek is clamped into [out, in] = [2000, 8000], so 9500 gives 8000 and 100 gives 2000. The
// value with only the top bit set also gives 8000, not the 2000 a negative signed reading would
// give. A seek made while paused keeps the pause, and the time then holds.
TEST_F(Playback, SeekClampsIntoTheTrimsAndKeepsPause) {
    Preset P = PresetWith(Loop);
    P.InPosition = 8000;
    P.OutPosition = 2000;
    const int32_t PK = Create(P);
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    struct Case {
        uint32_t Wanted;
        int32_t Expected;
    };
    for (Case C : {Case{5000, 5000}, Case{9500, 8000}, Case{100, 2000}, Case{8000, 8000}, Case{2000, 2000},
                   Case{UINT32_MAX, 8000}, Case{0x80000000u, 8000}}) {
        ASSERT_EQ(Unit->SeekTo(PK, C.Wanted), TAMSEL_STATUS_OK);
        EXPECT_EQ(TimeOf(PK), C.Expected) << "seek to " << C.Wanted;
    }
    ASSERT_EQ(Unit->SeekTo(PK, 6000), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->SetPause(PK), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->SeekTo(PK, 4000), TAMSEL_STATUS_OK);
    EXPECT_TRUE(StateOf(PK).IsPaused);
    TamselSim::Advance(1000);
    EXPECT_EQ(TimeOf(PK), 4000);
}

// After 1000 ms the time is 9000. The new in point of 6000 pulls it down to 6000, and 1000 ms
// later it reaches the new out point of 5000 and ends.
TEST_F(Playback, UpdatingAPlayingPresetAppliesNewTrims) {
    Preset P = PresetWith(Loop);
    const int32_t PK = Create(P);
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    TamselSim::Advance(1000);
    P.PK = PK;
    P.InPosition = 6000;
    P.OutPosition = 5000;
    ASSERT_EQ(Unit->UpdatePreset(P), TAMSEL_STATUS_OK);
    EXPECT_EQ(TimeOf(PK), 6000); // pulled into the new range
    TamselSim::Advance(1000);
    EXPECT_FALSE(StateOf(PK).IsPlaying);
}

TEST_F(Playback, SelectionIsExclusiveAndStepsAlongTheMainTab) {
    // Demo main tab: presets 1, 2, 3 (preset 4 is in another tab only).
    ASSERT_EQ(Unit->SelectPreset(2), TAMSEL_STATUS_OK);
    // Selecting a preset clears any other selection.
    EXPECT_TRUE(StateOf(2).IsSelected);
    ASSERT_EQ(Unit->SelectPreset(1), TAMSEL_STATUS_OK);
    EXPECT_FALSE(StateOf(2).IsSelected);
    ASSERT_EQ(Unit->SelectNext(), TAMSEL_STATUS_OK);
    EXPECT_TRUE(StateOf(2).IsSelected);
    ASSERT_EQ(Unit->SelectNext(), TAMSEL_STATUS_OK);
    EXPECT_TRUE(StateOf(3).IsSelected);
    // At the end of the tab SelectNext fails and the selection stays where it was. An unknown key
    // is refused the same way.
    EXPECT_NE(Unit->SelectNext(), TAMSEL_STATUS_OK);
    EXPECT_TRUE(StateOf(3).IsSelected);
    ASSERT_EQ(Unit->SelectPrev(), TAMSEL_STATUS_OK);
    EXPECT_TRUE(StateOf(2).IsSelected);
    EXPECT_NE(Unit->SelectPreset(77), TAMSEL_STATUS_OK);
    EXPECT_TRUE(StateOf(2).IsSelected);

    // TakeNext steps from 2 to 3 and both selects and plays it.
    ASSERT_EQ(Unit->TakeNext(), TAMSEL_STATUS_OK);
    EXPECT_TRUE(StateOf(3).IsSelected);
    EXPECT_TRUE(StateOf(3).IsPlaying);

    // The simulator call can select several presets at once, which the single-select calls above
    // never do.
    TamselSim::SelectPresets(DemoUnits::Kona, {1, 3});
    EXPECT_TRUE(StateOf(1).IsSelected);
    EXPECT_TRUE(StateOf(3).IsSelected);
}

// Reusing a taken key is refused, and the next automatic key is 41, one past 40. MovePreset sets
// the preset's index within the named tab. ReorderPresets writes its index under the empty-string
// tab key.
TEST_F(Playback, KeysOrderAndMarks) {
    Preset Given = PresetWith(Loop, 40);
    ASSERT_EQ(Unit->CreatePreset(Given), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->CreatePreset(Given), TAMSEL_STATUS_OK); // key taken
    const int32_t Next = Create(PresetWith(Loop));
    EXPECT_EQ(Next, 41);

    ASSERT_EQ(Unit->MovePreset(40, "Lobby", 5), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->ReorderPresets(40, 2), TAMSEL_STATUS_OK);
    std::vector<Preset> Presets;
    ASSERT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_OK);
    const Preset& P = *std::find_if(Presets.begin(), Presets.end(), [](const Preset& E) { return E.PK == 40; });
    EXPECT_EQ(P.TabDisplayOrder.at("Lobby").Index, 5);
    EXPECT_EQ(P.TabDisplayOrder.at("Lobby").TabID, "Lobby");
    EXPECT_EQ(P.TabDisplayOrder.at("").Index, 2);
    EXPECT_NE(Unit->MovePreset(999, "Lobby", 1), TAMSEL_STATUS_OK);

    // Marks are found by position. Two gotos share 5000, and RenameGoto changes the one with the
    // lower ID. Gotos and countdowns draw from one ID sequence: 1, 2, 3. A position with no mark
    // is refused.
    ASSERT_EQ(Unit->CreateGoto(40, 5000, "A"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->CreateGoto(40, 5000, "B"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->CreateCountdown(40, 2000, "C"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->RenameGoto(40, 5000, "A2"), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->RenameGoto(40, 4000, "none"), TAMSEL_STATUS_OK);
    Unit->GetPresets(Presets);
    const Preset& M = *std::find_if(Presets.begin(), Presets.end(), [](const Preset& E) { return E.PK == 40; });
    ASSERT_EQ(M.Gotos.size(), 2u);
    for (const auto& [Id, Mark] : M.Gotos)
        EXPECT_EQ(Id, Mark.ID);
    EXPECT_EQ(M.Gotos.at(1).Name, "A2"); // the lowest ID at that time
    EXPECT_EQ(M.Gotos.at(2).Name, "B");
    EXPECT_EQ(M.Countdowns.at(3).Name, "C");
    // Deleting by position removes ID 1 and leaves ID 2. A second delete at the same countdown
    // position finds nothing and is refused.
    ASSERT_EQ(Unit->DeleteGoto(40, 5000), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->DeleteCountdown(40, 2000), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->DeleteCountdown(40, 2000), TAMSEL_STATUS_OK);
    Unit->GetPresets(Presets);
    const Preset& D = *std::find_if(Presets.begin(), Presets.end(), [](const Preset& E) { return E.PK == 40; });
    EXPECT_EQ(D.Gotos.size(), 1u);
    EXPECT_EQ(D.Gotos.count(2), 1u);
    EXPECT_TRUE(D.Countdowns.empty());
}

// Deleting a playing preset ends its playback, so its timecode fails. Its key is gone, so a second
// delete is refused.
TEST_F(Playback, DeletingAPlayingPresetStopsIt) {
    const int32_t PK = Create(PresetWith(Loop));
    ASSERT_EQ(Unit->Take(PK), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->DeletePreset(PK), TAMSEL_STATUS_OK);
    TimeCode Code{};
    EXPECT_NE(Unit->GetTimeCode(PK, Code), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->DeletePreset(PK), TAMSEL_STATUS_OK);
}
