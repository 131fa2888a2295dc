// Test controls for the metadata cache and the layout simulator: a listed
// asset's state and checksum changed in place, and assets without a picture
// described by the network file.
#include "simfixture.h"

#include <atomic>

using namespace Tamsel;

namespace {

std::atomic<int> AssetEvents{0};

void CountAssets(StateEventType Type, void*) {
    if (Type == TAMSEL_STATE_ASSETS)
        ++AssetEvents;
}

Asset Listed(Session& S, const std::string& Path) {
    std::vector<Asset> Assets;
    EXPECT_EQ(S.GetAssets(Assets), TAMSEL_STATUS_OK);
    for (const Asset& A : Assets)
        if (A.FullPath == Path)
            return A;
    ADD_FAILURE() << "no asset " << Path;
    return {};
}

} // namespace

using AssetControls = SimFixture;

TEST_F(AssetControls, ChangesAListedAssetInPlaceAndReportsIt) {
    const std::string Path = "/mnt/Assets/Loop.mov";
    const Asset Before = Listed(*Unit, Path);
    ASSERT_EQ(Before.Status, TAMSEL_ASSETSTATE_READY);
    Unit->SetStateEventCallback(TAMSEL_STATE_ASSETS, &CountAssets, nullptr);
    AssetEvents = 0;

    ASSERT_TRUE(TamselSim::SetAssetState(DemoUnits::Kona, Path, TAMSEL_ASSETSTATE_PROCESSING, "new-sum"));
    TamselSim::FlushEvents();
    EXPECT_EQ(AssetEvents, 1);
    const Asset After = Listed(*Unit, Path);
    EXPECT_EQ(After.Status, TAMSEL_ASSETSTATE_PROCESSING);
    EXPECT_EQ(After.Checksum, "new-sum");
    EXPECT_EQ(After.TotalSize, Before.TotalSize);

    // Only an asset the unit lists, by its exact spelling, on a known unit.
    EXPECT_FALSE(TamselSim::SetAssetState(DemoUnits::Kona, "/mnt/Assets/loop.mov", TAMSEL_ASSETSTATE_READY, "x"));
    EXPECT_FALSE(TamselSim::SetAssetState("no-such-unit", Path, TAMSEL_ASSETSTATE_READY, "x"));
    TamselSim::FlushEvents();
    EXPECT_EQ(AssetEvents, 1);
    Unit->SetStateEventCallback(TAMSEL_STATE_ASSETS, nullptr, nullptr);
}

TEST_F(AssetControls, NetworkFileGivesAnAssetWithoutAPicture) {
    std::string Error;
    ASSERT_TRUE(TamselSim::LoadNetworkJson(R"({"units": [{
        "guid": "audio-unit", "adapters": [{"ip": "127.0.0.1"}],
        "drives": [{"mount": "/mnt/Assets"}],
        "metadata": {"/mnt/Assets/tone.wav": {"width": 0, "height": 0, "durationMs": 4000}}}]})",
                                           Error))
        << Error;
    Session S("127.0.0.1", 1);
    ASSERT_TRUE(S.Connected());
    AssetMetadata M{};
    ASSERT_EQ(S.ReadAssetMetadata("/mnt/Assets/tone.wav", M), TAMSEL_STATUS_OK);
    EXPECT_EQ(M.Resolution.Width, 0);
    EXPECT_EQ(M.Resolution.Height, 0);
    EXPECT_EQ(M.Duration, 4000);

    CanvasInfo Canvas{};
    Canvas.CanvasCfg.Dimensions = {1920, 1080};
    EXPECT_FALSE(AttachAssetToCanvas(TAMSEL_ECALIGN_SCALED_CENTERED, "/mnt/Assets/tone.wav", M.Resolution, Canvas));
    EXPECT_TRUE(Canvas.Assets.empty());
}
