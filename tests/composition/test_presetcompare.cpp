// Telling a changed preset or run state from the same one fetched again.
#include "core/presetcompare.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <utility>

namespace {

// Holds one canvas with one asset and one entry in each map, so that every change below alters
// something that is really present.
Tamsel::Preset Sample() {
    Tamsel::Preset P{};
    P.Name = "Opening";
    P.PK = 4;
    Tamsel::CanvasInfo Canvas{};
    Canvas.CanvasCfg.Dimensions = {1920, 1080};
    Canvas.CanvasCfg.NumOutputs = 1;
    Canvas.CanvasCfg.Orientation.Orientation = Tamsel::Single;
    Tamsel::PinnedAsset Asset{};
    Asset.FullPath = "/mnt/Assets/a.mp4";
    Asset.PinnedCoords.Width = 1920;
    Asset.PinnedCoords.Height = 1080;
    Canvas.Assets.push_back(Asset);
    P.Canvases.push_back(Canvas);
    // The map entries sit at keys 1 and 2, so a change can move an entry to another key without
    // touching its value.
    P.Gotos[1] = Tamsel::PresetMark{};
    P.Countdowns[2] = Tamsel::PresetMark{};
    P.TabDisplayOrder[""] = Tamsel::TabOrdering{};
    P.SinkOptions["kona"] = "{}";
    P.Volume = {65535, 65535};
    return P;
}

} // namespace

TEST(PresetCompare, EveryMemberCounts) {
    using Change = std::function<void(Tamsel::Preset&)>;
    // Each change alters a single member of a fresh sample. "goto key" uses the comma operator to
    // move the entry from key 1 to key 3, keeping its value. "sink options" only adds a space
    // inside the text, and that must still count as different.
    const std::pair<const char*, Change> Changes[] = {
        {"Name", [](auto& P) { P.Name += "!"; }},
        {"Notes", [](auto& P) { P.Notes = "n"; }},
        {"Color", [](auto& P) { P.Color = "red"; }},
        {"a canvas more", [](auto& P) { P.Canvases.push_back(P.Canvases[0]); }},
        {"canvas width", [](auto& P) { P.Canvases[0].CanvasCfg.Dimensions.Width = 3840; }},
        {"canvas height", [](auto& P) { P.Canvases[0].CanvasCfg.Dimensions.Height = 720; }},
        {"canvas outputs", [](auto& P) { P.Canvases[0].CanvasCfg.NumOutputs = 2; }},
        {"canvas layout", [](auto& P) { P.Canvases[0].CanvasCfg.Orientation.Orientation = Tamsel::Landscape; }},
        {"canvas custom place", [](auto& P) { P.Canvases[0].CanvasCfg.Orientation.CustomCoords.Y = 1; }},
        {"canvas custom place x", [](auto& P) { P.Canvases[0].CanvasCfg.Orientation.CustomCoords.X = 1; }},
        {"canvas sinks", [](auto& P) { P.Canvases[0].SinkTypes = Tamsel::TAMSEL_SINK_NDI; }},
        {"canvas index", [](auto& P) { P.Canvases[0].Index = 1; }},
        {"no asset", [](auto& P) { P.Canvases[0].Assets.clear(); }},
        {"asset path", [](auto& P) { P.Canvases[0].Assets[0].FullPath = "/mnt/Assets/b.mp4"; }},
        {"asset place", [](auto& P) { P.Canvases[0].Assets[0].PinnedCoords.X = 1; }},
        {"asset place y", [](auto& P) { P.Canvases[0].Assets[0].PinnedCoords.Y = 1; }},
        {"asset width", [](auto& P) { P.Canvases[0].Assets[0].PinnedCoords.Width = 1; }},
        {"asset height", [](auto& P) { P.Canvases[0].Assets[0].PinnedCoords.Height = 1; }},
        {"asset z", [](auto& P) { P.Canvases[0].Assets[0].PinnedCoords.Z = 1; }},
        {"asset depth", [](auto& P) { P.Canvases[0].Assets[0].PinnedCoords.Depth = 1; }},
        {"asset hue", [](auto& P) { P.Canvases[0].Assets[0].Hue = 0.5f; }},
        {"asset saturation", [](auto& P) { P.Canvases[0].Assets[0].Saturation = 0.5f; }},
        {"asset brightness", [](auto& P) { P.Canvases[0].Assets[0].Brightness = 0.5f; }},
        {"asset contrast", [](auto& P) { P.Canvases[0].Assets[0].Contrast = 0.5f; }},
        {"goto time", [](auto& P) { P.Gotos[1].TimeMS = 10; }},
        {"goto id", [](auto& P) { P.Gotos[1].ID = 7; }},
        {"goto name", [](auto& P) { P.Gotos[1].Name = "x"; }},
        {"goto key", [](auto& P) { P.Gotos[3] = P.Gotos[1], P.Gotos.erase(1); }},
        {"countdown name", [](auto& P) { P.Countdowns[2].Name = "x"; }},
        {"countdown time", [](auto& P) { P.Countdowns[2].TimeMS = 10; }},
        {"volume", [](auto& P) { P.Volume[1] = 0; }},
        {"tab index", [](auto& P) { P.TabDisplayOrder[""].Index = 2; }},
        {"tab id", [](auto& P) { P.TabDisplayOrder[""].TabID = "Lobby"; }},
        {"another tab", [](auto& P) { P.TabDisplayOrder["Lobby"] = Tamsel::TabOrdering{}; }},
        {"sink options", [](auto& P) { P.SinkOptions["kona"] = "{ }"; }},
        {"PK", [](auto& P) { P.PK = 5; }},
        {"Loop", [](auto& P) { P.Loop = -1; }},
        {"Link", [](auto& P) { P.Link = 2; }},
        {"dissolve in", [](auto& P) { P.DissolveInMS = 100; }},
        {"dissolve out", [](auto& P) { P.DissolveOutMS = 100; }},
        {"fade in", [](auto& P) { P.FadeInMS = 100; }},
        {"fade out", [](auto& P) { P.FadeOutMS = 100; }},
        {"in point", [](auto& P) { P.InPosition = 100; }},
        {"out point", [](auto& P) { P.OutPosition = 100; }},
        {"reserved", [](auto& P) { P.Reserved = 1; }},
        {"freeze", [](auto& P) { P.FreezeAtEnd = true; }},
    };
    const Tamsel::Preset Base = Sample();
    // Two samples built separately compare as the same, so the comparison goes by value, not by
    // address.
    EXPECT_TRUE(SamePreset(Base, Sample()));
    for (const auto& [Name, Apply] : Changes) {
        Tamsel::Preset Changed = Sample();
        Apply(Changed);
        // Both argument orders must report the difference for every change.
        EXPECT_FALSE(SamePreset(Base, Changed)) << Name;
        EXPECT_FALSE(SamePreset(Changed, Base)) << Name;
    }
}

TEST(PresetCompare, RunStates) {
    // Each change sets one member of a value-initialised state off its initial value, and that
    // change alone must make the states differ.
    const Tamsel::PresetState Base{};
    const std::function<void(Tamsel::PresetState&)> Changes[] = {
        [](auto& S) { S.PK = 1; },           [](auto& S) { S.TRT = 1; },         [](auto& S) { S.CurrentLoop = 1; },
        [](auto& S) { S.IsPlaying = true; }, [](auto& S) { S.IsPaused = true; }, [](auto& S) { S.IsSelected = true; },
    };
    EXPECT_TRUE(SameState(Base, Tamsel::PresetState{}));
    // The index is printed on failure because the changes carry no names.
    for (size_t I = 0; I < std::size(Changes); ++I) {
        Tamsel::PresetState Changed{};
        Changes[I](Changed);
        EXPECT_FALSE(SameState(Base, Changed)) << I;
    }
}
