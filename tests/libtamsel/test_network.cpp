// Replacing the network with units described in JSON.
#include "simfixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <unistd.h>

using namespace Tamsel;

namespace {
const char* OneUnit = R"({
  "units": [ {
    "guid": "json-unit-1", "os": "WINDOWS", "type": "SERVER_PENTO",
    "adapters": [ { "ip": "127.0.0.9" }, { "ip": "127.0.0.10" } ],
    "sinks": ["kona"],
    "kona": { "resolutions": ["720p", "720p", "1080i", "1080i"], "refresh": "50" },
    "drives": [ { "mount": "D:\\" } ],
    "metadata": { "D:\\Clip.mp4": { "durationMs": 1234 } },
    "presets": [ { "pk": 5, "name": "Five", "tabs": { "": 1 } } ]
  } ]
})";
} // namespace

// Every load replaces the one shared network, so TearDown reloads the demo after the base
// teardown. Without this, later tests that expect the demo units would find whatever network the
// last test here loaded.
class NetworkJson : public SimFixture {
protected:
    void TearDown() override {
        SimFixture::TearDown();
        TamselSim::LoadDemo();
    }
};

TEST_F(NetworkJson, ReplacesTheUnits) {
    std::string Error;
    ASSERT_TRUE(TamselSim::LoadNetworkJson(OneUnit, Error)) << Error;
    EXPECT_EQ(TamselSim::UnitGUIDs(), std::vector<std::string>{"json-unit-1"});
    // Unit is the fixture's session to a demo unit. Loading the JSON removes that unit, so the
    // session reports itself disconnected.
    EXPECT_FALSE(Unit->Connected());
    Session S("127.0.0.10");
    ASSERT_TRUE(S.Connected());
    EXPECT_EQ(S.GetHostOS(), "WINDOWS");
    std::string GUID, Nick;
    ASSERT_EQ(S.GetUnitID(GUID, Nick), TAMSEL_STATUS_OK);
    EXPECT_EQ(Nick, "json-unit-1");
    KonaHardwareState K{};
    ASSERT_EQ(S.GetKonaHardwareState(K), TAMSEL_STATUS_OK);
    EXPECT_EQ(K.Resolutions[2], TAMSEL_RES_1080I);
    std::vector<Preset> Presets;
    ASSERT_EQ(S.GetPresets(Presets), TAMSEL_STATUS_OK);
    ASSERT_EQ(Presets.size(), 1u);
    EXPECT_EQ(Presets[0].PK, 5);
    AssetMetadata M{};
    // The path differs from the JSON key in letter case and in slash direction, yet the read
    // succeeds. The lookup must therefore treat both spellings as one file.
    ASSERT_EQ(S.ReadAssetMetadata("d:/Clip.mp4", M), TAMSEL_STATUS_OK); // described only in the JSON
    EXPECT_EQ(M.Duration, 1234);
    std::vector<LANTamsel> Lan = GetLANTamsels();
    ASSERT_EQ(Lan.size(), 1u);
    EXPECT_EQ(Lan[0].IP, "127.0.0.9");
    // A Pento has no UHD modes.
    EXPECT_NE(S.SetKonaHardwareMode({TAMSEL_RES_2160P, TAMSEL_RES_1080P, TAMSEL_RES_1080P, TAMSEL_RES_1080P},
                                    TAMSEL_REFRESH_25),
              TAMSEL_STATUS_OK);
}

// Each document must fail, give a non-empty message and leave no units at all, neither the
// previous network nor a partial one. The cases cover text that does not parse, a document without
// units, a unit without adapters, a non-string address, an unknown OS, two units with one guid,
// and a drive source folder that does not exist.
TEST_F(NetworkJson, BadDocumentsGiveAMessageAndAnEmptyNetwork) {
    const char* Bad[] = {
        "{ not json",
        "{}",
        R"({"units": [ { "guid": "a" } ]})",                              // no adapters
        R"({"units": [ { "guid": "a", "adapters": [ { "ip": 5 } ] } ]})", // wrong type
        R"({"units": [ { "guid": "a", "os": "AMIGA", "adapters": [ { "ip": "1.2.3.4" } ] } ]})",
        R"({"units": [ { "guid": "a", "adapters": [ { "ip": "1.2.3.4" } ], "drives": [ { "mount": "D:\\" } ] } ]})",
        R"({"units": [ { "guid": "a", "adapters": [ { "ip": "1.2.3.4" } ], "kona": { "resolutions": ["1080p"], "refresh": "25" } } ]})",
        // A mode at a rate it does not run at, and a mode the model does not offer.
        R"({"units": [ { "guid": "a", "adapters": [ { "ip": "1.2.3.4" } ], "kona": { "resolutions": ["720p", "1080p", "1080p", "1080p"], "refresh": "25" } } ]})",
        R"({"units": [ { "guid": "a", "type": "SERVER_PENTO", "adapters": [ { "ip": "1.2.3.4" } ], "kona": { "resolutions": ["1080p", "1080p", "1080p", "2160p"], "refresh": "25" } } ]})",
        R"({"units": [ { "guid": "a", "adapters": [ { "ip": "1.2.3.4" } ], "bmd": [ { "resolution": "1080PsF", "refresh": "60" } ] } ]})",
        R"({"units": [ { "guid": "a", "adapters": [ { "ip": "1.2.3.4" } ] }, { "guid": "a", "adapters": [ { "ip": "1.2.3.5" } ] } ]})",
        R"({"units": [ { "guid": "a", "adapters": [ { "ip": "1.2.3.4" } ], "drives": [ { "mount": "/x", "source": "/nonexistent/folder" } ] } ]})",
    };
    // The first pass also proves that a failed load removes the demo network the fixture started
    // with. Emptiness is checked three ways: the GUID list, the LAN listing, and a fresh session
    // to the document's address.
    for (const char* Text : Bad) {
        std::string Error;
        EXPECT_FALSE(TamselSim::LoadNetworkJson(Text, Error)) << Text;
        EXPECT_FALSE(Error.empty()) << Text;
        EXPECT_TRUE(TamselSim::UnitGUIDs().empty()) << Text;
        EXPECT_TRUE(GetLANTamsels().empty());
        EXPECT_FALSE(Session("1.2.3.4").Connected());
    }
}

// The network named by TAMSEL_SIM_NETWORK replaces the demo at start-up; the
// test is run once with a good file and once with a missing one.
TEST(NetworkFile, StartsWithTheNamedNetwork) {
    // An empty value means the runner gave a missing file. A non-empty value is the one GUID the
    // good file holds.
    const char* Expected = std::getenv("TAMSEL_TEST_EXPECTED_UNITS");
    if (!Expected)
        GTEST_SKIP() << "run by ctest with a network file";
    // The network is built on first use, so its start-up message lands here.
    std::ostringstream Messages;
    // cerr is captured only around the first network access and restored before any assertion, so
    // assertion output still reaches the console.
    std::streambuf* Saved = std::cerr.rdbuf(Messages.rdbuf());
    const std::vector<std::string> GUIDs = TamselSim::UnitGUIDs();
    std::cerr.rdbuf(Saved);
    // A good file must give exactly its unit and print nothing. A missing file must give an empty
    // network and a message naming the failure.
    if (*Expected) {
        EXPECT_EQ(GUIDs, std::vector<std::string>{Expected});
        EXPECT_EQ(Messages.str(), "");
    } else {
        EXPECT_TRUE(GUIDs.empty());
        EXPECT_NE(Messages.str().find("cannot load the simulated network from"), std::string::npos) << Messages.str();
    }
}

// A numeric type is kept as its raw value. Here 9 is a model with no name, and 1 reads back as
// SERVER_PENTO.
TEST_F(NetworkJson, ANumericTypeStandsForANewerModel) {
    std::string Error;
    ASSERT_TRUE(TamselSim::LoadNetworkJson(
        R"({"units": [ { "guid": "n", "type": 9, "sinks": ["kona"], "adapters": [ { "ip": "127.0.0.1" } ] },
                       { "guid": "p", "type": 1, "adapters": [ { "ip": "127.0.0.2" } ] } ]})",
        Error))
        << Error;
    const auto Units = GetLANTamsels();
    ASSERT_EQ(Units.size(), 2u);
    // Units are listed in document order, so Units[0] is "n" at 127.0.0.1.
    EXPECT_EQ(uint32_t(Units[0].Type), 9u);
    EXPECT_EQ(Units[1].Type, TAMSEL_UTYPE_SERVER_PENTO);
    // After the reload, the fixture's unit reconnects and reaches unit "n", which now holds
    // 127.0.0.1. It reports type 9.
    ASSERT_TRUE(Unit->Reconnect());
    UnitType Type{};
    ASSERT_EQ(Unit->GetUnitType(Type), TAMSEL_STATUS_OK);
    EXPECT_EQ(uint32_t(Type), 9u);
    // A model without restrictions of its own takes every mode.
    EXPECT_EQ(Unit->SetKonaHardwareMode({TAMSEL_RES_2160P, TAMSEL_RES_2160P, TAMSEL_RES_1080P, TAMSEL_RES_1080P},
                                        TAMSEL_REFRESH_60),
              TAMSEL_STATUS_OK);

    // An unknown name, a negative number and a boolean are all refused. Error is reused across
    // passes, so only the result is checked.
    for (const char* Bad : {R"("type": "SERVER_NOVA")", R"("type": -1)", R"("type": true)"}) {
        const std::string Text =
            std::string(R"({"units": [ { "guid": "a", )") + Bad + R"(, "adapters": [ { "ip": "1.2.3.4" } ] } ]})";
        EXPECT_FALSE(TamselSim::LoadNetworkJson(Text, Error)) << Bad;
    }
}

// The unit declares a Kona sink but has no kona section. The load must still give it a state in
// which every output mode and the rate are valid, not left invalid.
TEST_F(NetworkJson, AKonaUnitWithoutAStateStartsWithAValidMode) {
    std::string Error;
    ASSERT_TRUE(TamselSim::LoadNetworkJson(
        R"({"units": [ { "guid": "k", "sinks": ["kona"], "adapters": [ { "ip": "127.0.0.1" } ] } ]})", Error))
        << Error;
    ASSERT_TRUE(Unit->Reconnect());
    KonaHardwareState K{};
    ASSERT_EQ(Unit->GetKonaHardwareState(K), TAMSEL_STATUS_OK);
    for (ResolutionMode M : K.Resolutions)
        EXPECT_NE(M, TAMSEL_RES_INVALID);
    EXPECT_NE(K.RefreshRate, TAMSEL_REFRESH_INVALID);
}

// Each asset's sidecar sits beside it as "<asset>.meta.json" in the drive's source folder. The
// folder is deleted before any read, so the sidecars must be read during the load itself.
TEST_F(NetworkJson, AMalformedSidecarCountsAsAbsent) {
    namespace fs = std::filesystem;
    const fs::path Source = fs::temp_directory_path() / ("tamsel-sidecar-" + std::to_string(::getpid()));
    fs::create_directories(Source);
    std::ofstream(Source / "Good.mp4") << "frames";
    std::ofstream(Source / "Good.mp4.meta.json") << R"({"videoFormat": "prores", "durationMs": 4000})";
    std::ofstream(Source / "Bad.mp4") << "frames";
    // A valid field before a wrongly typed one must not leak into the answer.
    std::ofstream(Source / "Bad.mp4.meta.json") << R"({"videoFormat": "prores", "durationMs": "long"})";
    std::string Error;
    const bool Loaded = TamselSim::LoadNetworkJson(R"({"units": [ { "guid": "s", "adapters": [ { "ip": "127.0.0.1" } ],
        "drives": [ { "mount": "/mnt/A", "source": ")" +
                                                       Source.string() + R"(" } ] } ]})",
                                                   Error);
    fs::remove_all(Source);
    ASSERT_TRUE(Loaded) << Error;
    ASSERT_TRUE(Unit->Reconnect());
    AssetMetadata Good{}, Bad{};
    ASSERT_EQ(Unit->ReadAssetMetadata("/mnt/A/Good.mp4", Good), TAMSEL_STATUS_OK);
    EXPECT_EQ(std::make_pair(Good.VideoFormat, Good.Duration), std::make_pair(std::string("prores"), 4000));
    ASSERT_EQ(Unit->ReadAssetMetadata("/mnt/A/Bad.mp4", Bad), TAMSEL_STATUS_OK);
    // The bad sidecar is dropped as a whole. The asset gets the defaults h264, 30000 ms and 1920
    // wide, not "prores" taken from its one valid field.
    EXPECT_EQ(std::make_pair(Bad.VideoFormat, Bad.Duration), std::make_pair(std::string("h264"), 30000));
    EXPECT_EQ(Bad.Resolution.Width, 1920);
}
