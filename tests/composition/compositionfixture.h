#pragma once
// One simulated unit registered in a session registry of the test's own, with
// a metadata cache for it, as a unit view has. The unit's clips have picture
// sizes that tell the placements apart (see below); the clock is manual.

#include "TamselSession.h"
#include "TamselSim.h"
#include "core/presetcompare.h"
#include "metadata_cache.h"
#include "sessionmanager.h"
#include "sim_network.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Composition {

constexpr const char* UnitGUID = "composition-unit";
constexpr const char* UnitHost = "127.0.0.1";
using SimNetwork::Clip60; // 1920 x 1080, the size of a canvas
using SimNetwork::Clip90; // 1280 x 540: no placement shares another's coordinates
// Not on the drive, but the unit knows its metadata: 1280 x 720, under
// Clip60's name in capitals.
constexpr const char* Clip60Capitals = "/mnt/Assets/CLIP60.mp4";
// Not on the drive; the unit reports it without a picture (0 x 0), as for
// an audio-only asset.
constexpr const char* Tone = "/mnt/Assets/tone.wav";

class OnUnit : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Reloads the network with this unit (GUID, address and the sizes above
    // filled in), registers its session and makes a fresh cache.
    void Load(SimNetwork::UnitDef Def = {});

    // The unit's listed asset at Path.
    Tamsel::Asset Listed(const std::string& Path);
    // Session of the registry for the unit; null when not registered.
    Tamsel::Session* Registered();

    std::unique_ptr<SessionManager> Registry;
    std::unique_ptr<MetadataCache> Cache;
    std::unique_ptr<Tamsel::Session> Unit; // the test's own
};

// A canvas of that size and layout, holding the asset at Path (if any)
// placed by Alignment.
Tamsel::CanvasInfo MakeCanvas(uint32_t Index, int32_t Width, int32_t Height, uint32_t Outputs,
                              Tamsel::CanvasOrientationEnum Orientation, const std::string& Path = "",
                              const Tamsel::Size2D& AssetSize = {0, 0},
                              Tamsel::EasyCanvasAlignment Alignment = Tamsel::TAMSEL_ECALIGN_CENTERED);
// A single-output 1920 x 1080 canvas.
Tamsel::CanvasInfo SingleCanvas(uint32_t Index, const std::string& Path = "", const Tamsel::Size2D& AssetSize = {0, 0},
                                Tamsel::EasyCanvasAlignment Alignment = Tamsel::TAMSEL_ECALIGN_CENTERED);
// Where the library places an asset of that size on the canvas.
Tamsel::Cube PlacedAt(const Tamsel::CanvasInfo& Canvas, const Tamsel::Size2D& AssetSize,
                      Tamsel::EasyCanvasAlignment Alignment);

constexpr Tamsel::Size2D Clip60Size{1920, 1080};
constexpr Tamsel::Size2D Clip90Size{1280, 540};

} // namespace Composition
