/*
 * Sets up and tears down the OnUnit fixture and builds canvases for composition tests. Load
 * rebuilds, in order, the simulated network, the registry, the cache and the test's own session.
 * TearDown delivers pending sim events before dropping the cache and registry. PlacedAt asks the
 * library where an alignment puts an asset, and MakeCanvas pins the asset there.
 */
#include "compositionfixture.h"

#include <vector>

namespace Composition {

void OnUnit::SetUp() {
    Load();
}

void OnUnit::TearDown() {
    // Pending events are delivered while the cache and registry still exist.
    TamselSim::FlushEvents();
    Cache.reset();
    SessionManager::Instance = nullptr;
    Registry.reset();
}

void OnUnit::Load(SimNetwork::UnitDef Def) {
    // The old cache and registry go before the network is replaced, and Instance is cleared so it
    // never points at a freed registry.
    Cache.reset();
    SessionManager::Instance = nullptr;
    Registry.reset();
    Def.GUID = UnitGUID;
    Def.IP = UnitHost;
    // emplace keeps any size Def already gives for these paths.
    Def.PictureSizes.emplace(Clip90, Clip90Size);
    Def.PictureSizes.emplace(Clip60Capitals, Tamsel::Size2D{1280, 720});
    Def.PictureSizes.emplace(Tone, Tamsel::Size2D{0, 0});
    std::string Error;
    ASSERT_TRUE(SimNetwork::Load({Def}, Error)) << Error;
    // A manual clock and zero delay keep the replies deterministic.
    TamselSim::SetManualClock(true);
    TamselSim::SetRoundTripDelay(0);

    Registry = std::make_unique<SessionManager>();
    SessionManager::Instance = Registry.get();
    ASSERT_TRUE(Registry->CreateSessionByIP(UnitHost));
    Cache = std::make_unique<MetadataCache>(UnitGUID);
    Unit = std::make_unique<Tamsel::Session>(UnitHost, 1);
    ASSERT_TRUE(Unit->Connected());
    // Counts start after set-up, so a test sees only its own calls.
    TamselSim::ResetCallCounts();
}

Tamsel::Asset OnUnit::Listed(const std::string& Path) {
    std::vector<Tamsel::Asset> Assets;
    EXPECT_EQ(Unit->GetAssets(Assets), Tamsel::TAMSEL_STATUS_OK);
    for (const Tamsel::Asset& A : Assets)
        if (A.FullPath == Path)
            return A;
    // Records the failure but returns an empty Asset, so the test keeps running.
    ADD_FAILURE() << "no asset " << Path;
    return Tamsel::Asset{};
}

Tamsel::Session* OnUnit::Registered() {
    auto Handle = Registry->GetSessionByGUID(UnitGUID);
    return Handle ? Handle->Session : nullptr;
}

Tamsel::CanvasInfo MakeCanvas(uint32_t Index, int32_t Width, int32_t Height, uint32_t Outputs,
                              Tamsel::CanvasOrientationEnum Orientation, const std::string& Path,
                              const Tamsel::Size2D& AssetSize, Tamsel::EasyCanvasAlignment Alignment) {
    Tamsel::CanvasInfo Canvas{};
    Canvas.Index = Index;
    Canvas.CanvasCfg.Dimensions = {Width, Height};
    Canvas.CanvasCfg.NumOutputs = Outputs;
    Canvas.CanvasCfg.Orientation.Orientation = Orientation;
    Canvas.SinkTypes = Tamsel::TAMSEL_SINK_KONA;
    if (!Path.empty()) {
        Tamsel::PinnedAsset Asset{};
        Asset.FullPath = Path;
        Asset.PinnedCoords = PlacedAt(Canvas, AssetSize, Alignment);
        Canvas.Assets.push_back(Asset);
    }
    return Canvas;
}

Tamsel::CanvasInfo SingleCanvas(uint32_t Index, const std::string& Path, const Tamsel::Size2D& AssetSize,
                                Tamsel::EasyCanvasAlignment Alignment) {
    return MakeCanvas(Index, 1920, 1080, 1, Tamsel::Single, Path, AssetSize, Alignment);
}

Tamsel::Cube PlacedAt(const Tamsel::CanvasInfo& Canvas, const Tamsel::Size2D& AssetSize,
                      Tamsel::EasyCanvasAlignment Alignment) {
    // A copy with no assets places this asset alone and leaves Canvas untouched.
    Tamsel::CanvasInfo Scratch = Canvas;
    Scratch.Assets.clear();
    if (Tamsel::AttachAssetToCanvas(Alignment, "/placed", AssetSize, Scratch))
        return Scratch.Assets.front().PinnedCoords;
    // Used when the library refuses the placement, so the test compares against distinct values
    // instead of zeros.
    Tamsel::Cube Odd{}; // where no placement puts anything
    Odd.X = 7;
    Odd.Y = 5;
    Odd.Width = 3;
    Odd.Height = 2;
    return Odd;
}

} // namespace Composition
