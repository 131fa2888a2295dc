// Connections, the disconnected state, faults, call counts, delay and power.
#include "simfixture.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace Tamsel;

// Adds nothing to SimFixture; it only makes the tests read as Connection.Name.
class Connection : public SimFixture {};

namespace {
// Context is the Recorder's own address, given at registration, so one static function serves any
// number of recorders.
struct Recorder {
    std::atomic<int> Count{0};
    static void OnState(StateEventType, void* Context) { ++static_cast<Recorder*>(Context)->Count; }
};

// Set in a forked child, which has only the forking thread: what the
// parent's other threads held at the fork looks leaked to the leak checker.
volatile bool InForkedChild = false;
} // namespace

// Asked by the leak checker at exit (a weak default returns 0).
extern "C" int __lsan_is_turned_off() {
    // Returning 1 only in the forked child keeps leak reports on for the parent test process.
    return InForkedChild ? 1 : 0;
}

TEST_F(Connection, LanListsOnlineUnitsInOrderWithRoles) {
    std::vector<LANTamsel> Units = GetLANTamsels();
    ASSERT_EQ(Units.size(), 3u);
    EXPECT_EQ(Units[0].IP, "127.0.0.1");
    EXPECT_EQ(Units[0].GUID, DemoUnits::Kona);
    EXPECT_EQ(Units[0].Nickname, "Stage Left");
    EXPECT_EQ(Units[0].CurrentRole, TAMSEL_ROLE_SINGLE);
    // A unit with no nickname reports its GUID in its place.
    EXPECT_EQ(Units[1].Nickname, Units[1].GUID); // no nickname
    EXPECT_EQ(Units[1].CurrentRole, TAMSEL_ROLE_PRIMARY);
    EXPECT_EQ(Units[2].CurrentRole, TAMSEL_ROLE_MIRROR);
    EXPECT_NE(Units[0].Type, Units[1].Type);

    TamselSim::SetOnline(DemoUnits::BMD, false);
    Units = GetLANTamsels();
    // With the middle unit offline only two are listed, and NDI moves up to index 1.
    ASSERT_EQ(Units.size(), 2u);
    EXPECT_EQ(Units[1].GUID, DemoUnits::NDI);
}

TEST_F(Connection, EveryCommandOfADisconnectedSessionIsANetworkError) {
    Session Nowhere("192.0.2.77", -1);
    EXPECT_FALSE(Nowhere.Connected());
    EXPECT_TRUE(Nowhere.HasConnectionError());
    EXPECT_EQ(Nowhere.GetHost(), "192.0.2.77");
    std::vector<Preset> Presets;
    std::vector<Asset> Assets;
    std::string A, B;
    KonaHardwareState Kona{};
    // Every command of a session that never connected must fail with a network error, whatever its
    // kind.
    const StatusCode Results[] = {
        Nowhere.GetPresets(Presets),  Nowhere.GetAssets(Assets),      Nowhere.Take(1),
        Nowhere.GetUnitID(A, B),      Nowhere.DownloadState(A, B),    Nowhere.GetKonaHardwareState(Kona),
        Nowhere.SetUnitNickname("x"), Nowhere.CreatePreset(Preset{}), Nowhere.RebootTamsel(),
    };
    for (StatusCode S : Results)
        EXPECT_EQ(S, TAMSEL_STATUS_NETWORKERROR);
    // Reconnect without a host retries the same address and fails. With a new host it switches,
    // and GetHost and GetHostOS then report the new unit.
    EXPECT_FALSE(Nowhere.Reconnect());
    EXPECT_TRUE(Nowhere.Reconnect("127.0.0.2"));
    EXPECT_EQ(Nowhere.GetHost(), "127.0.0.2");
    EXPECT_EQ(Nowhere.GetHostOS(), "WINDOWS");
}

TEST_F(Connection, AUnitGoingOfflineDisconnectsUntilReconnect) {
    // The goto created before the outage is still listed after the reconnect, so going offline
    // kept the unit's presets.
    ASSERT_EQ(Unit->CreateGoto(1, 100, "kept"), TAMSEL_STATUS_OK);
    TamselSim::SetOnline(DemoUnits::Kona, false);
    EXPECT_FALSE(Unit->Connected());
    EXPECT_TRUE(Unit->HasConnectionError());
    std::vector<Preset> Presets;
    EXPECT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_NETWORKERROR);
    EXPECT_FALSE(Unit->Reconnect());

    TamselSim::SetOnline(DemoUnits::Kona, true);
    EXPECT_FALSE(Unit->Connected()); // stays down until a reconnect
    EXPECT_TRUE(Unit->Reconnect());
    EXPECT_TRUE(Unit->Connected());
    EXPECT_FALSE(Unit->HasConnectionError());
    ASSERT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_OK);
    EXPECT_EQ(Presets.front().Gotos.size(), 2u);
}

TEST_F(Connection, ReconnectingToAnotherHostLeavesTheOldUnit) {
    Recorder Seen; // hears nothing from the old unit once the session has moved
    Unit->SetStateEventCallback(TAMSEL_STATE_PRESETS, &Recorder::OnState, &Seen);
    // Even a failed reconnect moves the session to the new host, which is why the old unit's event
    // below is not heard.
    EXPECT_FALSE(Unit->Reconnect("192.0.2.77"));
    EXPECT_EQ(Unit->GetHost(), "192.0.2.77");
    EXPECT_FALSE(Unit->Connected());
    EXPECT_TRUE(Unit->HasConnectionError());
    std::vector<Preset> Presets;
    EXPECT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_NETWORKERROR);
    TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_PRESETS);
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count, 0);

    EXPECT_TRUE(Unit->Reconnect("127.0.0.3"));
    std::string GUID, Nickname;
    ASSERT_EQ(Unit->GetUnitID(GUID, Nickname), TAMSEL_STATUS_OK);
    EXPECT_EQ(GUID, DemoUnits::NDI);
    // Only the event from the unit now connected reaches the callback.
    TamselSim::FireStateEvent(DemoUnits::NDI, TAMSEL_STATE_PRESETS);
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count, 1);
    Unit->SetStateEventCallback(TAMSEL_STATE_PRESETS, nullptr, nullptr);
}

TEST_F(Connection, ReplacingTheNetworkDisconnectsOldSessions) {
    // Loading the demo again replaces the network under the fixture's session, which drops but can
    // reconnect.
    TamselSim::LoadDemo();
    EXPECT_FALSE(Unit->Connected());
    EXPECT_TRUE(Unit->Reconnect());
}

TEST_F(Connection, FaultsFailTheNamedCommandAndChangeNothing) {
    TamselSim::FailNextCalls("GetPresets", 2, TAMSEL_STATUS_INTERNALERROR);
    TamselSim::FailNextCalls("CreatePreset", 1, TAMSEL_STATUS_FAILED);
    std::vector<Preset> Presets;
    EXPECT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_INTERNALERROR);
    EXPECT_TRUE(Presets.empty());
    EXPECT_EQ(Unit->CreatePreset(PresetWith("/mnt/Assets/Loop.mov")), TAMSEL_STATUS_FAILED);
    // GetPresets fails a second time, while GetPresetStates is untouched, so faults are counted
    // per command name.
    EXPECT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_INTERNALERROR);
    std::vector<PresetState> States;
    EXPECT_EQ(Unit->GetPresetStates(States), TAMSEL_STATUS_OK);
    EXPECT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_OK);
    EXPECT_EQ(Presets.size(), 4u); // the failed create added nothing

    // Failed calls are counted too: two failures plus one success make three GetPresets.
    EXPECT_EQ(TamselSim::CallCount("GetPresets"), 3);
    EXPECT_EQ(TamselSim::CallCount("CreatePreset"), 1);
    EXPECT_EQ(TamselSim::CallCount("Take"), 0);
    TamselSim::ResetCallCounts();
    EXPECT_EQ(TamselSim::CallCount("GetPresets"), 0);

    // Faults hit any unit's session.
    TamselSim::FailNextCalls("Take", 1, TAMSEL_STATUS_NETWORKERROR);
    Session Other("127.0.0.2");
    EXPECT_EQ(Other.Take(1), TAMSEL_STATUS_NETWORKERROR);
    EXPECT_EQ(Other.Take(1), TAMSEL_STATUS_OK);

    // A fault after calls that succeed first.
    TamselSim::FailCallsAfter("GetPresets", 2, 1, TAMSEL_STATUS_FAILED);
    for (const StatusCode Expected : {TAMSEL_STATUS_OK, TAMSEL_STATUS_OK, TAMSEL_STATUS_FAILED, TAMSEL_STATUS_OK})
        EXPECT_EQ(Unit->GetPresets(Presets), Expected);

    // A network loaded anew starts without the faults not yet hit.
    TamselSim::FailNextCalls("GetPresets", 1, TAMSEL_STATUS_FAILED);
    // Reloading drops the pending GetPresets fault, so the call after the reconnect succeeds.
    TamselSim::LoadDemo();
    ASSERT_TRUE(Unit->Reconnect());
    EXPECT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_OK);
}

TEST_F(Connection, RoundTripDelayBlocksTheCallerButNeverPastTheTimeout) {
    using Clock = std::chrono::steady_clock;
    // Each delayed command should block the caller for at least 60 ms.
    TamselSim::SetRoundTripDelay(60);
    std::vector<Asset> Assets;
    TamselSim::ResetCallCounts();
    auto Start = Clock::now();
    EXPECT_EQ(Unit->GetAssets(Assets), TAMSEL_STATUS_OK);
    const auto Elapsed = Clock::now() - Start;
    EXPECT_GE(Elapsed, std::chrono::milliseconds(60));
    // The time inside commands holds that call, delay included, and nothing
    // spent outside it; resetting the counts clears it.
    EXPECT_GE(TamselSim::TimeInCalls(), std::chrono::nanoseconds(std::chrono::milliseconds(60)).count());
    EXPECT_LE(TamselSim::TimeInCalls(), std::chrono::nanoseconds(Elapsed).count());
    TamselSim::ResetCallCounts();
    EXPECT_EQ(TamselSim::TimeInCalls(), 0);

    // GetLANTamsels is not delayed; a zero timeout caps the delay.
    TamselSim::SetRoundTripDelay(5000);
    // With the delay set to 5 s and a command timeout of 0, the whole block must finish under 4 s.
    // That holds only if the LAN listing is not delayed and the timeout cuts short the asset
    // call's delay.
    Unit->SetCommandTimeoutSecs(0);
    EXPECT_EQ(Unit->GetCommandTimeoutSecs(), 0);
    Start = Clock::now();
    EXPECT_EQ(GetLANTamsels().size(), 3u);
    EXPECT_EQ(Unit->GetAssets(Assets), TAMSEL_STATUS_OK);
    EXPECT_LT(Clock::now() - Start, std::chrono::milliseconds(4000));
    TamselSim::SetRoundTripDelay(0);
}

TEST_F(Connection, RebootComesBackByTheClockShutdownDoesNot) {
    ASSERT_EQ(Unit->Take(2), TAMSEL_STATUS_OK);
    // A soft reboot takes Kona off the LAN at once. On the manual clock it is still down at 1900
    // ms and reachable again at 2100 ms.
    ASSERT_EQ(Unit->SoftRebootTamsel(), TAMSEL_STATUS_OK);
    EXPECT_FALSE(Unit->Connected());
    EXPECT_EQ(GetLANTamsels().size(), 2u);
    TamselSim::Advance(1900);
    EXPECT_FALSE(Unit->Reconnect());
    TamselSim::Advance(200);
    ASSERT_TRUE(Unit->Reconnect());
    std::vector<PresetState> States;
    ASSERT_EQ(Unit->GetPresetStates(States), TAMSEL_STATUS_OK);
    for (const auto& S : States)
        EXPECT_FALSE(S.IsPlaying); // a reboot stops playback

    TamselSim::SetRebootDuration(500);
    // With a 500 ms reboot it is back after exactly 500 ms. The duration is then set back to 2000
    // for the rest of the test.
    ASSERT_EQ(Unit->RebootTamsel(), TAMSEL_STATUS_OK);
    TamselSim::Advance(500);
    ASSERT_TRUE(Unit->Reconnect());
    TamselSim::SetRebootDuration(2000);

    ASSERT_EQ(Unit->ShutdownTamsel(), TAMSEL_STATUS_OK);
    // A shutdown does not end with time: even after 10 s only SetOnline brings the unit back.
    TamselSim::Advance(10000);
    EXPECT_FALSE(Unit->Reconnect());
    TamselSim::SetOnline(DemoUnits::Kona, true);
    EXPECT_TRUE(Unit->Reconnect());
}

TEST_F(Connection, IdentityNicknameAndAdapters) {
    std::string GUID, Nick;
    ASSERT_EQ(Unit->GetUnitID(GUID, Nick), TAMSEL_STATUS_OK);
    EXPECT_EQ(GUID, DemoUnits::Kona);
    EXPECT_EQ(Nick, "Stage Left");
    // A non-ASCII nickname round-trips unchanged, and an empty one makes the nickname read back as
    // the GUID.
    ASSERT_EQ(Unit->SetUnitNickname("Stage Rïght"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->GetUnitID(GUID, Nick), TAMSEL_STATUS_OK);
    EXPECT_EQ(Nick, "Stage Rïght");
    ASSERT_EQ(Unit->SetUnitNickname(""), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->GetUnitID(GUID, Nick), TAMSEL_STATUS_OK);
    EXPECT_EQ(Nick, GUID);

    NetworkInfo Info{};
    ASSERT_EQ(Unit->GetIP(1, Info), TAMSEL_STATUS_OK);
    EXPECT_EQ(Info.AdapterID, 1);
    // Kona has no adapter 2.
    EXPECT_NE(Unit->GetIP(2, Info), TAMSEL_STATUS_OK);
    Info.IP = "10.10.0.99";
    ASSERT_EQ(Unit->SetIP(Info), TAMSEL_STATUS_OK);
    NetworkInfo Read{};
    ASSERT_EQ(Unit->GetIP(1, Read), TAMSEL_STATUS_OK);
    EXPECT_EQ(Read.IP, "10.10.0.99");
    EXPECT_TRUE(Session("10.10.0.99").Connected()); // reachable at each adapter
    Info.IP = "not an address";
    // An unparsable address is refused, and so is a valid address on an unknown adapter 7.
    EXPECT_NE(Unit->SetIP(Info), TAMSEL_STATUS_OK);
    Info.AdapterID = 7;
    Info.IP = "10.0.0.1";
    EXPECT_NE(Unit->SetIP(Info), TAMSEL_STATUS_OK);
}

TEST_F(Connection, ServicesAnswerConsistently) {
    bool Available = false;
    std::string Version;
    // An update is offered once. After BeginUpdate the version reads 5.3.0, no further update is
    // offered and a second BeginUpdate fails.
    ASSERT_EQ(Unit->DetectUpdate(Available, Version), TAMSEL_STATUS_OK);
    EXPECT_TRUE(Available);
    EXPECT_EQ(Unit->BeginUpdate(), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->GetServerVersion(Version), TAMSEL_STATUS_OK);
    EXPECT_EQ(Version, "5.3.0");
    ASSERT_EQ(Unit->DetectUpdate(Available, Version), TAMSEL_STATUS_OK);
    EXPECT_FALSE(Available);
    EXPECT_NE(Unit->BeginUpdate(), TAMSEL_STATUS_OK);

    EXPECT_EQ(Unit->KillSpoke("ingest"), TAMSEL_STATUS_OK);
    // Killing a spoke that is already stopped fails; an unknown spoke cannot be started.
    EXPECT_NE(Unit->KillSpoke("ingest"), TAMSEL_STATUS_OK);
    EXPECT_EQ(Unit->StartSpoke("ingest"), TAMSEL_STATUS_OK);
    EXPECT_EQ(Unit->RestartSpoke("player"), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->StartSpoke("nonexistent"), TAMSEL_STATUS_OK);

    std::string Log;
    ASSERT_EQ(Unit->ReadLog("tamsel", 1, 1, 0, Log), TAMSEL_STATUS_OK);
    EXPECT_EQ(Log, "kona outputs 1080p 25\n");
    EXPECT_NE(Unit->ReadLog("nope", 0, 0, 0, Log), TAMSEL_STATUS_OK);
    std::vector<uint8_t> Zip;
    ASSERT_EQ(Unit->GetLogsZip(Zip), TAMSEL_STATUS_OK);
    // At least the 22 bytes of an empty zip archive, starting with the PK signature.
    ASSERT_GE(Zip.size(), 22u);
    EXPECT_EQ(Zip[0], 'P');
    EXPECT_EQ(Zip[1], 'K');
    EXPECT_NE(Unit->ExportLogsZip("/nonexistent-folder/logs.zip"), TAMSEL_STATUS_OK);
    const auto Exported =
        std::filesystem::temp_directory_path() / ("tamsel-logs-" + std::to_string(::getpid()) + ".zip");
    ASSERT_EQ(Unit->ExportLogsZip(Exported.string()), TAMSEL_STATUS_OK);
    std::ifstream In(Exported, std::ios::binary);
    const std::vector<uint8_t> Written((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::filesystem::remove(Exported);
    // The exported file must hold the same bytes GetLogsZip returned.
    EXPECT_EQ(Written, Zip);

    bool Flag = true;
    // Flag starts true, so a false result shows the call wrote it.
    ASSERT_EQ(Unit->SynchronizerBusy(Flag), TAMSEL_STATUS_OK);
    EXPECT_FALSE(Flag);
    ASSERT_EQ(Unit->GetIsServerUnit(Flag), TAMSEL_STATUS_OK);
    EXPECT_TRUE(Flag);
    GenlockSettings G{};
    ASSERT_EQ(Unit->SetVertGenlock(-4), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->GetGenlockSettings(G), TAMSEL_STATUS_OK);
    EXPECT_EQ(G.VertValue, -4);
}

// A forked child that exits normally runs the exit handlers it inherited; the
// library's threads and drive folders belong to the parent and stay as they are.
TEST_F(Connection, AForkedChildExitsWithoutTouchingTheParentsNetwork) {
    ASSERT_EQ(Unit->Take(2), TAMSEL_STATUS_OK);
    const pid_t Child = ::fork();
    ASSERT_NE(Child, -1);
    if (Child == 0) {
        InForkedChild = true;
        // std::exit runs the inherited exit handlers and static destructors, which is what the
        // test exercises.
        std::exit(0);
    }
    int Status = 0;
    pid_t Ended = 0;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls with WNOHANG for up to 20 s. On timeout the child is killed and reaped so no zombie is
    // left, and the check below then fails.
    while ((Ended = ::waitpid(Child, &Status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::yield();
    if (Ended == 0) {
        ::kill(Child, SIGKILL);
        ::waitpid(Child, &Status, 0);
    }
    EXPECT_EQ(Ended, Child) << "the child hung at exit";
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);

    std::vector<ExternalAsset> Entries;
    // After the child's exit, the parent's drive folders still list assets, and preset 2 still
    // plays once the clock advances.
    EXPECT_EQ(Unit->GetDiskAssets(Entries, "/mnt/Assets", ""), TAMSEL_STATUS_OK);
    EXPECT_FALSE(Entries.empty());
    TamselSim::Advance(100);
    EXPECT_EQ(StateOf(2).IsPlaying, true);
}
