// Downloading and uploading a unit's whole state.
#include "simfixture.h"

using namespace Tamsel;

// Fixture over SimFixture adding Download, which every test here uses to capture a unit's whole
// state as one comparable value.
class State : public SimFixture {
protected:
    std::pair<std::string, std::string> Download(Session& S) {
        std::string Presets, Config;
        // A non-OK status is recorded as a non-fatal failure, and the strings are returned anyway.
        EXPECT_EQ(S.DownloadState(Presets, Config), TAMSEL_STATUS_OK);
        return {Presets, Config};
    }
};

TEST_F(State, TextsHoldNoNulAndNoDelimiterLine) {
    Preset Tricky = PresetWith("/mnt/Assets/Loop.mov");
    // The NUL is appended as a char, because inside a string literal it would end the text at the
    // const char* constructor.
    Tricky.Name = std::string("line\n\nTMST_DELIM\n\nafter") + '\0' + "nul";
    Tricky.Notes = "100% \"quoted\" \t tab";
    ASSERT_EQ(Unit->CreatePreset(Tricky), TAMSEL_STATUS_OK);
    const auto [Presets, Config] = Download(*Unit);
    for (const std::string& Text : {Presets, Config}) {
        EXPECT_EQ(Text.find('\0'), std::string::npos);
        // find catches the delimiter line after any newline; the rfind at position 0 covers the
        // start of the text, which has no newline before it.
        EXPECT_EQ(Text.find("\nTMST_DELIM\n"), std::string::npos);
        EXPECT_NE(Text.rfind("TMST_DELIM\n", 0), 0u);
    }
}

TEST_F(State, RoundTripIsByteForByteWithNonAsciiText) {
    Preset P = PresetWith("/mnt/Assets/Opening.mp4");
    P.Name = "Ouverture – «Größe» 開幕 🎬";
    P.Notes = "two\nlines";
    P.SinkOptions["kona"] = "{\n    \"AudioCfg\": 5\n}\n";
    P.Canvases[0].Assets[0].Hue = 0.1f;
    P.Canvases[0].Assets[0].Contrast = -0.37f;
    P.Volume = {1, 65535};
    P.Reserved = 77;
    ASSERT_EQ(Unit->CreatePreset(P), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->CreateCountdown(1, 4000, "Cuenta atrás ñ"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->SetUnitNickname("Bühne"), TAMSEL_STATUS_OK);
    const auto Saved = Download(*Unit);

    // Change everything, then restore.
    std::vector<Preset> Presets;
    Unit->GetPresets(Presets);
    for (const Preset& E : Presets)
        ASSERT_EQ(Unit->DeletePreset(E.PK), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->SetUnitNickname("other"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->DeleteWatchPath("/mnt/Assets"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->SetKonaHardwareMode({TAMSEL_RES_720P, TAMSEL_RES_720P, TAMSEL_RES_720P, TAMSEL_RES_720P},
                                        TAMSEL_REFRESH_50),
              TAMSEL_STATUS_OK);
    // The changes must show in a download, so the equality after the upload proves a restore
    // rather than no change at all.
    ASSERT_NE(Download(*Unit), Saved);

    ASSERT_EQ(Unit->UploadState(Saved.first, Saved.second), TAMSEL_STATUS_OK);
    EXPECT_EQ(Download(*Unit), Saved);
    std::string GUID, Nick;
    Unit->GetUnitID(GUID, Nick);
    EXPECT_EQ(Nick, "Bühne");
    // Also checks the parsed preset list, expecting the created preset last, with its name and the
    // -0.37 contrast intact.
    Unit->GetPresets(Presets);
    EXPECT_EQ(Presets.back().Name, P.Name);
    EXPECT_EQ(Presets.back().Canvases[0].Assets[0].Contrast, -0.37f);

    // Another unit of the same kind takes the same presets.
    Session Other("127.0.0.3");
    ASSERT_EQ(Other.UploadState(Saved.first, Saved.second), TAMSEL_STATUS_OK);
    // Only the presets text is compared on the other unit; its configuration text is not checked.
    EXPECT_EQ(Download(Other).first, Saved.first);
}

TEST_F(State, MalformedUploadFailsAndChangesNothing) {
    const auto Before = Download(*Unit);
    // Half the length, rounded down, e.g. a 101-byte text keeps 50 bytes.
    const std::string Truncated = Before.first.substr(0, Before.first.size() / 2);
    const std::pair<std::string, std::string> Bad[] = {
        {Truncated, Before.second},
        {Before.first, "garbage\n"},
        {"", ""},
        {Before.first + "PRESET 1 2\n", Before.second},
        {Before.first, Before.second + "NICKNAME \"again\"\n"},
        {Before.first, Before.second + "ASSET \"x\" \"y\" 1 2 3 99\n"},
        {Before.first, Before.second + "KONA 1 3 3 3 3 0 0 0 0\n"}, // 720p at 25
        {Before.first, Before.second + "KONA 0 3 3 3 3 0 0 0 0\n"}, // no mode
        {Before.first, Before.second + "BMD 0 4 8\n"},              // 1080PsF at 60
        {Before.first + std::string(1, '\0'), Before.second},
    };
    for (const auto& [Presets, Config] : Bad) {
        // Prints the presets length, not the text, since it is long and may hold a NUL.
        EXPECT_NE(Unit->UploadState(Presets, Config), TAMSEL_STATUS_OK) << Presets.size() << " " << Config;
        // Checked after each case, so no refused case leaves a partial change behind.
        EXPECT_EQ(Download(*Unit), Before);
    }
}

TEST_F(State, ModesTheModelDoesNotOfferAreLeftOut) {
    Session Windows("127.0.0.2");
    const auto Before = Download(Windows);
    // 2160p at 25 on the first BMD output, which this model keeps to HD; 1080p at 25 on the second.
    ASSERT_EQ(Windows.UploadState(Before.first, Before.second + "BMD 0 5 3\nBMD 1 3 3\n"), TAMSEL_STATUS_OK);
    ResolutionMode Mode{};
    RefreshMode Rate{};
    ASSERT_EQ(Windows.GetBMDResolution(0, Mode, Rate), TAMSEL_STATUS_OK);
    // Output 0 still reports a 50 rate, so its 2160p line had no effect although the upload
    // succeeded.
    EXPECT_EQ(std::make_pair(Mode, Rate), std::make_pair(TAMSEL_RES_1080P, TAMSEL_REFRESH_50));
    ASSERT_EQ(Windows.GetBMDResolution(1, Mode, Rate), TAMSEL_STATUS_OK);
    EXPECT_EQ(std::make_pair(Mode, Rate), std::make_pair(TAMSEL_RES_1080P, TAMSEL_REFRESH_25));
}

TEST_F(State, QuotedStringsAreReadWithinTheirQuotes) {
    const auto Before = Download(*Unit);
    const auto PresetsNamed = [](const std::string& Quoted) {
        // A whole presets text: header, one PRESET line with the given quoted name and two empty
        // quoted strings, then END.
        return "TAMSEL-PRESETS 1\nPRESET 9 0 0 0 0 0 0 0 0 0 0 " + Quoted + " \"\" \"\"\nEND\n";
    };
    // Decodes to a, %25 as a percent sign, b, and %0A as a newline; the upload replaces all
    // presets with this one.
    ASSERT_EQ(Unit->UploadState(PresetsNamed("\"a%25b%0A\""), Before.second), TAMSEL_STATUS_OK);
    std::vector<Preset> Presets;
    ASSERT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_OK);
    ASSERT_EQ(Presets.size(), 1u);
    EXPECT_EQ(Presets[0].Name, "a%b\n");

    // Escapes cut short by the closing quote or the line end, bad digits, no closing quote.
    for (const char* Quoted : {"\"a%4\"", "\"a%\"", "\"%zz\"", "\"%0a\"", "\"abc", "\"", "x\"", "\"a\"b\""}) {
        // Taken anew each time, so one wrongly accepted case does not make every later comparison
        // fail.
        const auto Current = Download(*Unit);
        EXPECT_NE(Unit->UploadState(PresetsNamed(Quoted), Before.second), TAMSEL_STATUS_OK) << Quoted;
        EXPECT_EQ(Download(*Unit), Current) << Quoted;
    }
}

TEST_F(State, ControlsShowTheLastUploadAndGiveTheNextDownload) {
    std::string Presets, Config;
    EXPECT_FALSE(TamselSim::LastUploadState(DemoUnits::Kona, Presets, Config));

    const auto Before = Download(*Unit);
    // A refused upload is kept as sent, byte for byte.
    const std::string Refused = std::string("x\0y\xff", 4);
    EXPECT_NE(Unit->UploadState(Refused, "garbage"), TAMSEL_STATUS_OK);
    ASSERT_TRUE(TamselSim::LastUploadState(DemoUnits::Kona, Presets, Config));
    EXPECT_EQ(Presets, Refused);
    EXPECT_EQ(Config, "garbage");
    ASSERT_EQ(Unit->UploadState(Before.first, Before.second), TAMSEL_STATUS_OK);
    ASSERT_TRUE(TamselSim::LastUploadState(DemoUnits::Kona, Presets, Config));
    EXPECT_EQ(std::make_pair(Presets, Config), Before);
    // Records are kept per unit; the NDI demo unit has none.
    EXPECT_FALSE(TamselSim::LastUploadState(DemoUnits::NDI, Presets, Config));

    // The given download comes once, then the unit's own state again.
    TamselSim::SetNextDownloadState(DemoUnits::Kona, "", "");
    // The queued texts, empty here, are returned once in place of the unit's state.
    EXPECT_EQ(Download(*Unit), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(Download(*Unit), Before);

    // A reloaded network forgets both.
    TamselSim::SetNextDownloadState(DemoUnits::Kona, "a", "b");
    // Reloading the demo drops both the recorded upload and the queued download.
    TamselSim::LoadDemo();
    EXPECT_FALSE(TamselSim::LastUploadState(DemoUnits::Kona, Presets, Config));
    ASSERT_TRUE(Unit->Reconnect());
    // The unit's own state again. Reloading copies its asset files anew, so
    // their times in the configuration text may have moved on a second.
    const auto Reloaded = Download(*Unit);
    EXPECT_EQ(Reloaded.first, Before.first);
    // rfind at position 0 only checks that the text starts with the header.
    EXPECT_EQ(Reloaded.second.rfind("TAMSEL-CONFIG ", 0), 0u) << Reloaded.second;
}
