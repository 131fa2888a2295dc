// Test controls for the metadata cache, the layout simulator and the asset
// table: a listed asset's state and checksum changed in place, assets without
// a picture described by the network file, asset records put verbatim and
// ingests that fail part way.
#include "simfixture.h"

#include <atomic>

using namespace Tamsel;

namespace {

// Counts only asset-list events. Each test resets it after registering the callback and reads it
// after FlushEvents.
std::atomic<int> AssetEvents{0};

void CountAssets(StateEventType Type, void*) {
    if (Type == TAMSEL_STATE_ASSETS)
        ++AssetEvents;
}

// Fetches the whole asset list and returns the entry whose path is exactly equal. A missing path
// records a failure and returns a default Asset, so the calling test continues.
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

    // Changing state and checksum on Kona must raise exactly one asset event. An unchanged
    // TotalSize shows the record was edited in place rather than rebuilt.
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
    // Still 1: the two refused calls raised no event.
    EXPECT_EQ(AssetEvents, 1);
    // Unregisters so the shared counter is not touched after this test.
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
    // With a 0×0 resolution there is no picture to fit, so attaching must fail and leave the
    // canvas without assets.
    EXPECT_FALSE(AttachAssetToCanvas(TAMSEL_ECALIGN_SCALED_CENTERED, "/mnt/Assets/tone.wav", M.Resolution, Canvas));
    EXPECT_TRUE(Canvas.Assets.empty());
}

TEST_F(AssetControls, PutsAnAssetRecordVerbatimAndReportsIt) {
    Unit->SetStateEventCallback(TAMSEL_STATE_ASSETS, &CountAssets, nullptr);
    AssetEvents = 0;
    Asset Odd{};
    Odd.FullPath = "/mnt/Assets/no such\\file.mov"; // no file behind it
    Odd.TotalSize = -5;
    Odd.CurrentSize = 1LL << 40;
    // A negative size, a 2^40 current size and the MAX state all come back unchanged in the
    // listing, so PutAsset stores the record as given.
    Odd.Status = TAMSEL_ASSETSTATE_MAX;
    ASSERT_TRUE(TamselSim::PutAsset(DemoUnits::Kona, Odd));
    Asset Listed = ::Listed(*Unit, Odd.FullPath);
    EXPECT_EQ(Listed.TotalSize, -5);
    EXPECT_EQ(Listed.CurrentSize, 1LL << 40);
    EXPECT_EQ(Listed.Status, TAMSEL_ASSETSTATE_MAX);

    // The same path again replaces the record instead of adding one.
    std::vector<Asset> Before;
    ASSERT_EQ(Unit->GetAssets(Before), TAMSEL_STATUS_OK);
    Odd.Status = TAMSEL_ASSETSTATE_INVALID;
    ASSERT_TRUE(TamselSim::PutAsset(DemoUnits::Kona, Odd));
    std::vector<Asset> After;
    ASSERT_EQ(Unit->GetAssets(After), TAMSEL_STATUS_OK);
    // An equal list length shows the second put replaced the record with the same path.
    EXPECT_EQ(After.size(), Before.size());
    EXPECT_EQ(::Listed(*Unit, Odd.FullPath).Status, TAMSEL_ASSETSTATE_INVALID);

    EXPECT_FALSE(TamselSim::PutAsset("no-such-unit", Odd));
    TamselSim::FlushEvents();
    // Two successful puts give two events; the refused put to an unknown unit gives none.
    EXPECT_EQ(AssetEvents, 2);
    Unit->SetStateEventCallback(TAMSEL_STATE_ASSETS, nullptr, nullptr);
}

TEST_F(AssetControls, NextIngestsEndInErrorPartWay) {
    const std::string Source = "/media/USB1/Incoming/Trailer.mp4";
    const std::string Target = "/mnt/Assets/Trailer.mp4";
    // Only Kona's next single ingest is set to fail.
    ASSERT_TRUE(TamselSim::FailNextIngests(DemoUnits::Kona, 1));
    ASSERT_EQ(Unit->InstallAsset(Source, "/mnt/Assets"), TAMSEL_STATUS_OK);
    const int64_t Total = ::Listed(*Unit, Target).TotalSize;
    ASSERT_GT(Total, 0);
    TamselSim::Advance(200);
    EXPECT_EQ(::Listed(*Unit, Target).Status, TAMSEL_ASSETSTATE_INGESTING);
    TamselSim::Advance(100);
    Asset Failed = ::Listed(*Unit, Target);
    EXPECT_EQ(Failed.Status, TAMSEL_ASSETSTATE_ERROR);
    // The failed ingest stops at three fifths of the file: for a Total of 1000 bytes, CurrentSize
    // is 1000 * 3 / 5 = 600. It is still ingesting at 200 ms and in error by 300 ms.
    EXPECT_EQ(Failed.CurrentSize, Total * 3 / 5);
    TamselSim::Advance(500);
    EXPECT_EQ(::Listed(*Unit, Target).Status, TAMSEL_ASSETSTATE_ERROR);
    std::vector<ExternalAsset> Entries;
    // The drive listing must not contain the file the failed ingest left partly copied.
    ASSERT_EQ(Unit->GetDiskAssets(Entries, "/mnt/Assets", ""), TAMSEL_STATUS_OK);
    for (const ExternalAsset& E : Entries)
        EXPECT_NE(E.Filename, "Trailer.mp4");

    // Only that many: the next one completes.
    ASSERT_EQ(Unit->InstallAsset(Source, "/mnt/Assets"), TAMSEL_STATUS_OK);
    // The failure count was used up, so this ingest is ready within 500 ms.
    TamselSim::Advance(500);
    EXPECT_EQ(::Listed(*Unit, Target).Status, TAMSEL_ASSETSTATE_READY);
    EXPECT_FALSE(TamselSim::FailNextIngests("no-such-unit", 1));
}
