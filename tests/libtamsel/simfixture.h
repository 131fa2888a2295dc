/*
 * Gives each libtamsel test a freshly loaded demo network whose clock moves only when the test
 * advances it, with no round-trip delay, zeroed call counts and a session already connected to
 * 127.0.0.1. Helpers build a one-canvas preset and read a preset's state and time code by its key
 * through that session. TearDown flushes pending events so none reach the next test.
 */
#pragma once
// Fresh demo network with a hand-stepped clock for every test.

#include "Tamsel.h"
#include "TamselSim.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace DemoUnits {
inline const std::string Kona = "3f6c1d2e-7a41-4c5b-9e10-00000000a001"; // 127.0.0.1, Linux
inline const std::string BMD = "3f6c1d2e-7a41-4c5b-9e10-00000000b002";  // 127.0.0.2, Windows
inline const std::string NDI = "3f6c1d2e-7a41-4c5b-9e10-00000000c003";  // 127.0.0.3, Linux
} // namespace DemoUnits

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TamselSim::SetManualClock(true);
        TamselSim::SetRoundTripDelay(0);
        TamselSim::LoadDemo();
        TamselSim::ResetCallCounts();
        Unit = std::make_unique<Tamsel::Session>("127.0.0.1", 1);
        // An ASSERT in SetUp stops the test before its body if the connection failed.
        ASSERT_TRUE(Unit->Connected());
    }
    void TearDown() override { TamselSim::FlushEvents(); }

    // A preset of one canvas showing the asset at Path.
    static Tamsel::Preset PresetWith(const std::string& Path, int32_t PK = 0) {
        Tamsel::Preset P{};
        P.PK = PK;
        P.Name = "Test";
        Tamsel::CanvasInfo C{};
        C.CanvasCfg.Dimensions = {1920, 1080};
        C.CanvasCfg.NumOutputs = 1;
        Tamsel::PinnedAsset A{};
        A.FullPath = Path;
        C.Assets.push_back(A);
        P.Canvases.push_back(C);
        return P;
    }

    Tamsel::PresetState StateOf(int32_t PK) {
        std::vector<Tamsel::PresetState> States;
        EXPECT_EQ(Unit->GetPresetStates(States), Tamsel::TAMSEL_STATUS_OK);
        for (const auto& S : States)
            if (S.PK == PK)
                return S;
        // ADD_FAILURE instead of ASSERT because the function must return a value. The test goes on
        // with a default-constructed state.
        ADD_FAILURE() << "no state for preset " << PK;
        return {};
    }

    int32_t TimeOf(int32_t PK) {
        Tamsel::TimeCode Code{};
        EXPECT_EQ(Unit->GetTimeCode(PK, Code), Tamsel::TAMSEL_STATUS_OK);
        // A failed GetTimeCode is recorded as a failure and returns the zero-initialised Time.
        return Code.Time;
    }

    std::unique_ptr<Tamsel::Session> Unit;
};
