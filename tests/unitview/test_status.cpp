// The status line, the cache of BMD output modes and the view's sink type.

#include "unitfixture.h"

#include "systemcreator.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

using namespace UnitViewTest;

namespace {

// Green and Closing wrap the modes the status label shows. Tests compare whole strings, so this
// markup has to match the label's text exactly.
const QString Green = "<b><font color=\"#00cd00\">";
const QString Closing = "</font></b>";
const QString Disconnected = "<b><font color=\"#cd0000\">Disconnected from server</font></b>";

using Tamsel::RefreshMode;
using Tamsel::ResolutionMode;
using Modes = std::vector<std::pair<ResolutionMode, RefreshMode>>;

// The other fields are value-initialized, so cases differ only in the four resolutions and the
// rate.
Tamsel::KonaHardwareState KonaState(std::array<ResolutionMode, 4> Resolutions, RefreshMode Rate) {
    Tamsel::KonaHardwareState State{};
    State.Resolutions = Resolutions;
    State.RefreshRate = Rate;
    return State;
}

constexpr ResolutionMode P1080 = Tamsel::TAMSEL_RES_1080P;
constexpr ResolutionMode Invalid = Tamsel::TAMSEL_RES_INVALID;

class StatusLine : public UnitView {
protected:
    QString Line() { return Child<QLabel>("StatusLabel")->text(); }
    // The unit's entry of the registry's BMD cache, if it has one.
    std::optional<SessionManager::BMDModeList> Cached() {
        // The registry's mutex is held while the entry is found and copied. The returned optional
        // is a copy, so comparisons run after the lock is released.
        std::lock_guard<std::mutex> Lock(Registry->BMDResolutionCacheMutex);
        // Distinguishes a unit with no entry (nullopt) from one whose entry is an empty list, as
        // BMDOutputsThatDoNotAnswer checks.
        const auto Found = Registry->BMDResolutionCache.find(View->GUID);
        if (Found == Registry->BMDResolutionCache.end())
            return std::nullopt;
        return Found->second;
    }
    // A unit with these sinks and BMD outputs (mode and rate texts).
    void StartWith(std::vector<std::string> Sinks, std::vector<std::pair<std::string, std::string>> BMD,
                   Tamsel::SinkType Sink = Tamsel::TAMSEL_SINK_INVALID, std::vector<PresetDef> Presets = {}) {
        UnitDef Def;
        Def.Sinks = std::move(Sinks);
        Def.BMDOutputs = std::move(BMD);
        Def.Presets = std::move(Presets);
        // Sink is passed on unchanged, so a test can start the view with a given sink type and see
        // which bits the view adds to it.
        StartUnit(Def, Sink);
    }
    // One run of each timer's slot, BMD modes first as in the constructor.
    void Refresh() {
        // UpdateStatus reads the cache and the sink bits that UpdateBMD writes, so this order
        // makes the line show the modes just read.
        View->UpdateBMD();
        View->UpdateStatus();
    }
};

} // namespace

TEST_F(StatusLine, DemoUnitsShowTheirOutputModes) {
    using Cache = std::optional<SessionManager::BMDModeList>;
    struct Case {
        const char* IP;
        QString Line;
        int Sink;
        Cache Modes;
    };
    for (const Case& C : {
             // In the expected Kona format each mode is followed by a space before " @ ", which
             // gives the doubled space. The BMD format ends each mode@rate with a space.
             Case{"127.0.0.1", "Video Mode: " + Green + " 1080p 1080p 1080p 1080p  @ 25fps" + Closing, 0, {}},
             Case{"127.0.0.2", "BMD Video Modes: " + Green + " 1080p@50fps 1080i@50fps " + Closing, 8,
                  Cache({{P1080, Tamsel::TAMSEL_REFRESH_50}, {Tamsel::TAMSEL_RES_1080I, Tamsel::TAMSEL_REFRESH_50}})},
             // No creation configured it: its modes are unknown.
             Case{"127.0.0.3", "NDI Video Mode: " + Green + " unknown" + Closing, 0, {}},
         }) {
        StartDemo(C.IP);
        EXPECT_EQ(Line(), C.Line) << C.IP;
        // 8 is the BMD sink bit: only the BMD demo ends with it.
        EXPECT_EQ(View->Sink, C.Sink) << C.IP;
        EXPECT_EQ(Cached(), C.Modes) << C.IP;
    }
}

TEST_F(StatusLine, AKonaOutputWithoutModeGivesTheNextLineTheUnitHas) {
    struct Case {
        std::vector<std::string> Sinks;
        QString Line;
    };
    for (const Case& C :
         {Case{{"kona", "bmd"}, "BMD Video Modes: " + Green + " 720p@50fps " + Closing},
          Case{{"kona", "ndi"}, "NDI Video Mode: " + Green + " unknown" + Closing}, Case{{"kona"}, ""}}) {
        StartWith(C.Sinks, {{"720p", "50"}});
        // The third Kona output is invalid, so the Kona line is dropped and the unit's next sink
        // decides the line. With Kona alone the line is empty.
        TamselSim::SetKonaStateVerbatim(UnitGUID, KonaState({P1080, P1080, Invalid, P1080}, Tamsel::TAMSEL_REFRESH_25));
        Refresh();
        EXPECT_EQ(Line(), C.Line) << C.Sinks.size();
    }
}

// The NDI line shows what the last creation for this unit set, whatever the
// creator's pickers show and whichever unit was created since.
TEST_F(StatusLine, NDILineShowsTheUnitsOwnLastCreation) {
    StartWith({"ndi"}, {});
    // Builds the expected NDI line for a given modes text.
    const auto NDILine = [](const QString& Outputs) { return "NDI Video Mode: " + Green + Outputs + Closing; };
    const auto Pick = [&](const char* Picker, const char* Text) {
        // A missing picker or item is a fatal assertion inside the lambda: it only returns from
        // Pick, and the test then goes on.
        QComboBox* Box = Creator->findChild<QComboBox*>(Picker);
        ASSERT_TRUE(Box);
        ASSERT_GE(Box->findText(Text), 0) << Picker << " " << Text;
        Box->setCurrentIndex(Box->findText(Text));
    };
    // Never configured: unknown, also with pickers that share no rate (not
    // read, so not logged).
    Pick("RefreshPicker", "50");
    Refresh();
    EXPECT_EQ(Line(), NDILine(" unknown"));
    Pick("SDI1ResPicker", "720p");
    Pick("SDI2ResPicker", "1080PsF");
    // Pickers with no shared rate must print nothing, since they are never read for the NDI line.
    EXPECT_EQ(CaptureStderr([&] { View->UpdateStatus(); }), "");
    EXPECT_EQ(Line(), NDILine(" unknown"));
    // LastHWStates is keyed by unit GUID, so an entry for another unit leaves this unit's line at
    // unknown.
    Creator->LastHWStates["another-unit"] = KonaState({P1080, P1080, P1080, P1080}, Tamsel::TAMSEL_REFRESH_25);
    Refresh();
    EXPECT_EQ(Line(), NDILine(" unknown"));

    Creator->LastHWStates[UnitGUID] =
        KonaState({Tamsel::TAMSEL_RES_2160P, P1080, P1080, Tamsel::TAMSEL_RES_720P}, Tamsel::TAMSEL_REFRESH_59_94);
    Refresh();
    // Four resolutions joined with spaces, then " @ " and the rate text "59.94" before "fps".
    EXPECT_EQ(Line(), NDILine(" 2160p 1080p 1080p 720p  @ 59.94fps"));

    // Without a system creator nothing was configured either.
    SystemCreator::Instance = nullptr;
    Refresh();
    // The creator is restored at once so that the fixture and later steps work with it again.
    SystemCreator::Instance = Creator.get();
    EXPECT_EQ(Line(), NDILine(" unknown"));
}

TEST_F(StatusLine, AModeOrRateWithoutTextShowsAsUnknown) {
    // Casting raw numbers gives enum values outside the ones with text, such as mode 11, 42 or 99
    // and rate 0 or 9.
    const auto Mode = [](uint32_t V) { return ResolutionMode(V); };
    const auto Rate = [](uint32_t V) { return RefreshMode(V); };
    StartWith({"kona", "bmd"}, {});
    struct Case {
        Tamsel::KonaHardwareState Kona;
        Modes BMD;
        QString Line;
    };
    for (const Case& C : {
             // A rate with no text shows as "unknownfps". Each invalid resolution shows as
             // "unknown" in its place.
             Case{KonaState({P1080, P1080, P1080, P1080}, Rate(0)), {}, " 1080p 1080p 1080p 1080p  @ unknownfps"},
             Case{KonaState({P1080, Mode(11), Mode(99), P1080}, Rate(9)),
                  {},
                  " 1080p unknown unknown 1080p  @ unknownfps"},
             Case{KonaState({Invalid, P1080, P1080, P1080}, Rate(3)),
                  {{P1080, Rate(0)}, {Mode(42), Rate(6)}},
                  " 1080p@unknownfps unknown@50fps "},
         }) {
        TamselSim::SetKonaStateVerbatim(UnitGUID, C.Kona);
        TamselSim::SetBMDOutputsVerbatim(UnitGUID, C.BMD);
        // The cases with no BMD outputs make UpdateBMD warn, so stderr is captured to keep the
        // test output clean.
        CaptureStderr([&] { Refresh(); }); // no BMD outputs: a warning
        // indexOf is used because the line's label prefix (Kona or BMD) differs between cases.
        EXPECT_NE(Line().indexOf(Green + C.Line + Closing), -1) << Line().toStdString();
    }
}

TEST_F(StatusLine, AnUnreadableSinkListChangesNothing) {
    StartWith({"kona", "bmd"}, {{"1080p", "50"}, {"1080p", "25"}});
    const QString Before = Line();
    const auto CacheBefore = Cached();
    ASSERT_EQ(View->Sink, Tamsel::TAMSEL_SINK_BMD);
    // What the unit would report now, were it asked.
    TamselSim::SetKonaStateVerbatim(UnitGUID, KonaState({P1080, P1080, P1080, P1080}, Tamsel::TAMSEL_REFRESH_50));
    TamselSim::SetBMDOutputsVerbatim(UnitGUID, {});

    // Two failures, one for each of UpdateBMD and UpdateStatus: each asks for the sink list once,
    // as the two error lines below show.
    TamselSim::FailNextCalls("GetSupportedSinks", 2, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    const std::string Err = CaptureStderr([&] { Refresh(); });
    for (const char* Function : {" UpdateBMD:", " UpdateStatus:"})
        EXPECT_NE(Err.find(Function), std::string::npos) << Err;
    // Exactly two lines means nothing else was logged while the sink list was unreadable.
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 2) << Err;
    // Position 0: stderr starts with the error prefix.
    EXPECT_EQ(Err.find("TamselUI: ERROR: "), 0u) << Err;
    EXPECT_NE(Err.find("Unable to get supported sinks!\n"), std::string::npos) << Err;
    EXPECT_EQ(Line(), Before);
    EXPECT_EQ(Cached(), CacheBefore);
    EXPECT_EQ(View->Sink, Tamsel::TAMSEL_SINK_BMD);
}

TEST_F(StatusLine, BMDOutputsThatDoNotAnswer) {
    // No output answers from the start: a warning, an empty entry, no BMD bit.
    std::string Err = CaptureStderr([&] { StartWith({"bmd"}, {}); });
    EXPECT_NE(Err.find("TamselUI: WARNING: "), std::string::npos) << Err;
    EXPECT_NE(Err.find(" UpdateBMD:"), std::string::npos) << Err;
    EXPECT_NE(Err.find("Unable to obtain resolution for ANY BMD device!\n"), std::string::npos) << Err;
    // The entry exists but is empty, and no BMD bit is added to the sink.
    EXPECT_EQ(Cached(), SessionManager::BMDModeList{});
    EXPECT_EQ(View->Sink, Tamsel::TAMSEL_SINK_INVALID);
    EXPECT_EQ(Line(), "");

    TamselSim::SetBMDOutputsVerbatim(UnitGUID, {{P1080, Tamsel::TAMSEL_REFRESH_25}});
    Refresh();
    EXPECT_EQ(Line(), "BMD Video Modes: " + Green + " 1080p@25fps " + Closing);
    EXPECT_EQ(View->Sink, Tamsel::TAMSEL_SINK_BMD);

    // Output 0 stops answering: the entry empties, the bit stays.
    TamselSim::FailNextCalls("GetBMDResolution", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    Err = CaptureStderr([&] { Refresh(); });
    EXPECT_NE(Err.find("Unable to obtain resolution for ANY BMD device!"), std::string::npos) << Err;
    // The cache entry is cleared to an empty list, while the BMD bit already set on the sink is
    // kept.
    EXPECT_EQ(Cached(), SessionManager::BMDModeList{});
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(View->Sink, Tamsel::TAMSEL_SINK_BMD);
}

TEST_F(StatusLine, AnsweringBMDOutputsAddTheBMDBitToTheViewsSink) {
    struct Case {
        int Given;
        int Ends;
    };
    // The BMD bit (8) is ORed into the given sink: 0 gives 8, and 6 | 8 gives 14.
    for (const Case& C : {Case{0, 8}, Case{6, 14}}) {
        // Outputs 0 and 1 answer, output 2 does not.
        StartWith({"bmd", "ndi"}, {{"1080p", "50"}, {"720p", "60"}}, Tamsel::SinkType(C.Given));
        EXPECT_EQ(View->Sink, C.Ends);
        // Only outputs 0 and 1 answer, so the entry has two modes.
        EXPECT_EQ(Cached()->size(), 2u);
        EXPECT_EQ(Line(), "BMD Video Modes: " + Green + " 1080p@50fps 720p@60fps " + Closing);
    }
}

TEST_F(StatusLine, LostConnectionTurnsTheLineRedUntilReconnected) {
    StartWith({"kona", "bmd"}, {{"1080p", "50"}});
    const QString Modes = Line();
    ASSERT_NE(Modes.indexOf("Video Mode: "), -1);
    const auto CacheBefore = Cached();
    TamselSim::SetOnline(UnitGUID, false);
    // The view's own timer notices.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Line() == Disconnected; }, 5000)) << Line().toStdString();
    // While offline, UpdateBMD leaves the cached modes as they were.
    View->UpdateBMD();
    EXPECT_EQ(Cached(), CacheBefore);
    TamselSim::SetOnline(UnitGUID, true);
    // CheckConnection comes first so that UpdateStatus runs with the connection known to be back.
    View->CheckConnection();
    View->UpdateStatus();
    EXPECT_EQ(Line(), Modes);
}

TEST_F(StatusLine, TakeRoutesCanvasesToTheAnsweringBMDDevicesToo) {
    const PresetDef Preset = PresetDef(1, "A").WithCanvases(
        {CanvasDef{{Clip60}, 1, Tamsel::TAMSEL_SINK_KONA}, CanvasDef{{}, 1, Tamsel::TAMSEL_SINK_KONA},
         CanvasDef{{Clip90}, 1, Tamsel::TAMSEL_SINK_KONA | Tamsel::TAMSEL_SINK_BMD}});
    struct Case {
        int Given;
        std::vector<int> Sinks;
        int Updates;
    };
    // From the chooser (0) the view holds the BMD bit alone: it joins each
    // canvas's own sinks. The system creator's sinks are written as they are.
    for (const Case& C : {Case{0, {10, 2, 10}, 1}, Case{2, {10, 2, 10}, 1}, Case{6, {14, 2, 14}, 2}}) {
        StartWith({"kona", "bmd"}, {{"1080p", "50"}}, Tamsel::SinkType(C.Given), {Preset});
        Unit->SelectPreset(1);
        Pump();
        // Counts are reset so that only calls made by the Take click are counted.
        TamselSim::ResetCallCounts();
        QTest::mouseClick(Child<QPushButton>("TakeButton"), Qt::LeftButton);
        EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), C.Updates) << C.Given;
        std::vector<int> Sinks;
        // The stored canvases are read back in order, so Sinks lines up with C.Sinks.
        for (const Tamsel::CanvasInfo& Canvas : Stored(1).Canvases)
            Sinks.push_back(Canvas.SinkTypes);
        EXPECT_EQ(Sinks, C.Sinks) << C.Given;
        EXPECT_TRUE(State(1).IsPlaying);
    }
}
