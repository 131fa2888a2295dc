// Events come from the library's own thread, never under its locks, and
// clearing a registration waits for a running callback.
#include "simfixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include <pthread.h>

using namespace Tamsel;
using namespace std::chrono_literals;

namespace {

// Collects every callback under its own mutex, because deliveries arrive on the library's thread
// while the test thread reads the same vectors. Threads is a set, so its size counts distinct
// delivering threads rather than deliveries.
struct Recorder {
    std::mutex Mutex;
    std::vector<StateEventType> States;
    // Each playback event is kept as one (event, preset key, position) tuple, so a test can
    // compare a whole event against std::make_tuple in a single expectation.
    std::vector<std::tuple<PlaybackEventType, int32_t, int32_t>> Playback;
    std::set<std::thread::id> Threads;

    // Static with a void* context to fit the library's plain-function callback shape; Context is
    // the Recorder pointer given at registration.
    static void OnState(StateEventType Type, void* Context) {
        auto* R = static_cast<Recorder*>(Context);
        std::lock_guard<std::mutex> Lock(R->Mutex);
        R->States.push_back(Type);
        R->Threads.insert(std::this_thread::get_id());
    }
    static void OnPlayback(PlaybackEventType Event, int32_t PK, int32_t Position, void* Context) {
        auto* R = static_cast<Recorder*>(Context);
        std::lock_guard<std::mutex> Lock(R->Mutex);
        R->Playback.emplace_back(Event, PK, Position);
        R->Threads.insert(std::this_thread::get_id());
    }
    // Locks so the test thread can count while the library thread may still be appending.
    size_t Count(StateEventType Type) {
        std::lock_guard<std::mutex> Lock(Mutex);
        return static_cast<size_t>(std::count(States.begin(), States.end(), Type));
    }
    // Threads is deliberately kept, so it still holds every thread seen since construction.
    void Clear() {
        std::lock_guard<std::mutex> Lock(Mutex);
        States.clear();
        Playback.clear();
    }
};

// The five state event types. RegisterAll and ClearAll walk this same array, so a type added here
// is both registered and cleared.
const StateEventType AllTypes[] = {TAMSEL_STATE_PRESETS, TAMSEL_STATE_PRESETSTATES, TAMSEL_STATE_ASSETS,
                                   TAMSEL_STATE_HWSTATE, TAMSEL_STATE_TIMECODE};

// One callback per state type plus the single playback callback, all with the same Recorder as
// context.
void RegisterAll(Session& S, Recorder& R) {
    for (StateEventType T : AllTypes)
        S.SetStateEventCallback(T, &Recorder::OnState, &R);
    S.SetPlaybackEventCallback(&Recorder::OnPlayback, &R);
}

// A null callback with a null context removes a registration.
void ClearAll(Session& S) {
    for (StateEventType T : AllTypes)
        S.SetStateEventCallback(T, nullptr, nullptr);
    S.SetPlaybackEventCallback(nullptr, nullptr);
}

} // namespace

class Events : public SimFixture {
protected:
    // Clears before the base teardown. Since clearing waits for a running callback, nothing can
    // still be writing into Seen once the fixture goes on to tear down.
    void TearDown() override {
        ClearAll(*Unit);
        SimFixture::TearDown();
    }
    // Filled only in tests that call RegisterAll; the rest leave it empty.
    Recorder Seen;
};

TEST_F(Events, ArriveOnTheLibraryThreadWithKeyAndPosition) {
    RegisterAll(*Unit, Seen);
    ASSERT_EQ(Unit->Take(2), TAMSEL_STATUS_OK); // Loop Background, 10 s
    TamselSim::Advance(300);
    ASSERT_EQ(Unit->Pause(2), TAMSEL_STATUS_OK);
    // The expectations below assume the take and pause events have all been delivered by the time
    // FlushEvents returns.
    TamselSim::FlushEvents();
    // Held across every read below, because the vectors are read directly rather than through
    // Count.
    std::lock_guard<std::mutex> Lock(Seen.Mutex);
    // The test thread must not appear among the delivering threads, and exactly one thread must
    // have delivered everything.
    EXPECT_EQ(Seen.Threads.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(Seen.Threads.size(), 1u);
    ASSERT_EQ(Seen.Playback.size(), 2u);
    // The take reports 10000 for the 10 s preset. The pause after Advance(300) reports 9700, which
    // is 10000 - 300.
    EXPECT_EQ(Seen.Playback[0], std::make_tuple(TAMSEL_PBEVENT_TAKE, 2, 10000));
    EXPECT_EQ(Seen.Playback[1], std::make_tuple(TAMSEL_PBEVENT_PAUSE, 2, 9700));
    // Only checks that a preset-state event is present, not how many there are.
    EXPECT_NE(std::find(Seen.States.begin(), Seen.States.end(), TAMSEL_STATE_PRESETSTATES), Seen.States.end());
}

// With nothing running, 500 ms brings no time-code events. While preset 2 plays, 500 ms brings
// five, one per 100 ms tick. After SetPause, 500 ms brings none again.
TEST_F(Events, TimeCodeEveryTickOnlyWhileSomethingRuns) {
    RegisterAll(*Unit, Seen);
    TamselSim::Advance(500);
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_TIMECODE), 0u);

    ASSERT_EQ(Unit->Take(2), TAMSEL_STATUS_OK);
    // Flush, then Clear, so that events caused by the take itself are not counted among the five
    // ticks.
    TamselSim::FlushEvents();
    Seen.Clear();
    TamselSim::Advance(500);
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_TIMECODE), 5u);

    ASSERT_EQ(Unit->SetPause(2), TAMSEL_STATUS_OK);
    TamselSim::FlushEvents();
    Seen.Clear();
    TamselSim::Advance(500);
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_TIMECODE), 0u);
}

// Preset 1 is selected before registering, so re-selecting it is the first thing the recorder
// could hear. A repeat of the same selection must not count.
TEST_F(Events, PresetStatesOnlyOnRealChanges) {
    ASSERT_EQ(Unit->SelectPreset(1), TAMSEL_STATUS_OK);
    TamselSim::FlushEvents();
    RegisterAll(*Unit, Seen);
    ASSERT_EQ(Unit->SelectPreset(1), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->Take(2), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->SetPause(2), TAMSEL_STATUS_OK);
    TamselSim::FlushEvents();
    const size_t AfterPause = Seen.Count(TAMSEL_STATE_PRESETSTATES);
    // Counted as one event for the take and one for the pause, so 2.
    EXPECT_EQ(AfterPause, 2u); // take and pause, not the repeated selection
    // Pausing again while already paused is not a change. The UnsetPause below is a change (+1),
    // and the Take that restarts it leaves the state the same, so the total is AfterPause + 1.
    ASSERT_EQ(Unit->SetPause(2), TAMSEL_STATUS_OK);
    TamselSim::Advance(1000);
    ASSERT_EQ(Unit->UnsetPause(2), TAMSEL_STATUS_OK); // a change
    ASSERT_EQ(Unit->Take(2), TAMSEL_STATUS_OK);       // restarts, same state
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_PRESETSTATES), AfterPause + 1);
}

// Uploading back exactly what was downloaded must raise one presets event and no preset-state
// event while nothing plays.
TEST_F(Events, UploadingTheSameStateChangesNoPresetState) {
    std::string Presets, Config;
    ASSERT_EQ(Unit->DownloadState(Presets, Config), TAMSEL_STATUS_OK);
    RegisterAll(*Unit, Seen);
    ASSERT_EQ(Unit->UploadState(Presets, Config), TAMSEL_STATUS_OK);
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_PRESETS), 1u);
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_PRESETSTATES), 0u);

    ASSERT_EQ(Unit->Take(2), TAMSEL_STATUS_OK);
    TamselSim::FlushEvents();
    Seen.Clear();
    // With preset 2 playing, the same upload stops it. That stop is the single preset-state change
    // expected.
    ASSERT_EQ(Unit->UploadState(Presets, Config), TAMSEL_STATUS_OK); // stops the playing preset
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_PRESETSTATES), 1u);
    EXPECT_FALSE(StateOf(2).IsPlaying);
}

// Creates a preset whose only asset is not on the internal drive yet. Its key is taken from the
// last preset GetPresets returns.
TEST_F(Events, PresetStatesWhenADriveFileChangesATrt) {
    Preset Waiting{};
    Waiting.Name = "Waits for its file";
    CanvasInfo Canvas{};
    Canvas.CanvasCfg.NumOutputs = 1;
    PinnedAsset Pin{};
    Pin.FullPath = "/mnt/Assets/Trailer.mp4"; // not there yet
    Canvas.Assets.push_back(Pin);
    Waiting.Canvases.push_back(Canvas);
    ASSERT_EQ(Unit->CreatePreset(Waiting), TAMSEL_STATUS_OK);
    std::vector<Preset> Presets;
    ASSERT_EQ(Unit->GetPresets(Presets), TAMSEL_STATUS_OK);
    Waiting.PK = Presets.back().PK;
    TamselSim::FlushEvents();
    RegisterAll(*Unit, Seen);

    // A file no preset shows changes no state.
    ASSERT_EQ(Unit->ManualAddAsset("/media/USB1/Incoming/Ident.mov"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->DeleteAsset("/media/USB1/Incoming/Ident.mov"), TAMSEL_STATUS_OK);
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_PRESETSTATES), 0u);

    // The ingest's finished copy gives the waiting preset its TRT.
    ASSERT_EQ(Unit->InstallAsset("/media/USB1/Incoming/Trailer.mp4", "/mnt/Assets"), TAMSEL_STATUS_OK);
    // 1000 ms is ten ticks, enough for the ingest to finish and the waiting preset to gain its
    // TRT.
    TamselSim::Advance(1000);
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_PRESETSTATES), 1u);

    // Renaming or deleting a file a preset shows, or ejecting its drive, takes its TRT away.
    ASSERT_EQ(Unit->RenameAsset("/mnt/Assets/Trailer.mp4", "/mnt/Assets/Trailer2.mp4"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->DeleteAsset("/mnt/Assets/Opening.mp4"), TAMSEL_STATUS_OK);
    ASSERT_EQ(StateOf(1).TRT, 0);
    // Points the waiting preset at the copy still on the USB drive, so the eject below has a TRT
    // to take away.
    Waiting.Canvases[0].Assets[0].FullPath = "/media/USB1/Incoming/Trailer.mp4";
    ASSERT_EQ(Unit->UpdatePreset(Waiting), TAMSEL_STATUS_OK); // a change of TRT itself
    ASSERT_GT(StateOf(Waiting.PK).TRT, 0);
    ASSERT_EQ(Unit->EjectDisk("/media/USB1"), TAMSEL_STATUS_OK);
    ASSERT_EQ(StateOf(Waiting.PK).TRT, 0);
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_PRESETSTATES), 5u);
}

// A local counter with a condition variable, because this test waits in real time for the
// free-running clock rather than advancing it by hand.
TEST_F(Events, TheLibraryClockTicksByItself) {
    struct Ticks {
        std::mutex Mutex;
        std::condition_variable Changed;
        int Count = 0;
        static void On(StateEventType, void* C) {
            auto* T = static_cast<Ticks*>(C);
            std::lock_guard<std::mutex> Lock(T->Mutex);
            ++T->Count;
            T->Changed.notify_all();
        }
    } Seen;
    Unit->SetStateEventCallback(TAMSEL_STATE_TIMECODE, &Ticks::On, &Seen);
    ASSERT_EQ(Unit->Take(2), TAMSEL_STATUS_OK);
    // SetManualClock(false) lets the library's clock tick on its own. The wait allows up to 10 s
    // for four ticks.
    TamselSim::SetManualClock(false);
    {
        std::unique_lock<std::mutex> Lock(Seen.Mutex);
        EXPECT_TRUE(Seen.Changed.wait_for(Lock, 10s, [&] { return Seen.Count >= 4; }));
    }
    // The manual clock is restored before unregistering, so no further ticks arrive while the
    // local Seen is being cleared.
    TamselSim::SetManualClock(true);
    Unit->SetStateEventCallback(TAMSEL_STATE_TIMECODE, nullptr, nullptr);
    TimeCode Code{};
    ASSERT_EQ(Unit->GetTimeCode(2, Code), TAMSEL_STATUS_OK);
    // At least one tick has run, so the time code is below 10000.
    EXPECT_LT(Code.Time, 10000);
}

// Four workers each open their own session to the same unit while the clock runs freely, and
// hammer presets 1 to 3. Because 1 + W % 3 maps worker 3 onto preset 1, workers 0 and 3 compete
// for the same preset.
TEST_F(Events, SessionsOnManyThreadsWithTheClockRunning) {
    RegisterAll(*Unit, Seen);
    TamselSim::SetManualClock(false);
    std::atomic<int> Unexpected{0};
    std::vector<std::thread> Workers;
    for (int W = 0; W < 4; ++W)
        Workers.emplace_back([&, W] {
            Session S("127.0.0.1");
            // Lives on the worker's stack, so the registration is cleared before the lambda
            // returns and Mine is destroyed.
            Recorder Mine;
            S.SetStateEventCallback(TAMSEL_STATE_PRESETSTATES, &Recorder::OnState, &Mine);
            const int32_t PK = 1 + W % 3;
            for (int I = 0; I < 50; ++I) {
                TimeCode Code{};
                std::vector<PresetState> States;
                // A braced initializer evaluates its elements left to right, so the six commands
                // run in the listed order each round.
                const StatusCode Results[] = {S.Take(PK),         S.GetPresetStates(States), S.Pause(PK),
                                              S.SeekTo(PK, 5000), S.GetTimeCode(PK, Code),   S.End(PK)};
                // FAILED is accepted because commands from competing sessions can legitimately
                // fail. Any other status counts as unexpected.
                for (StatusCode R : Results)
                    if (R != TAMSEL_STATUS_OK && R != TAMSEL_STATUS_FAILED)
                        ++Unexpected;
            }
            S.SetStateEventCallback(TAMSEL_STATE_PRESETSTATES, nullptr, nullptr);
        });
    for (auto& T : Workers)
        T.join();
    TamselSim::SetManualClock(true);
    TamselSim::FlushEvents();
    EXPECT_EQ(Unexpected.load(), 0);
    // The fixture's own session must have heard preset-state changes caused by the workers'
    // sessions.
    EXPECT_GT(Seen.Count(TAMSEL_STATE_PRESETSTATES), 0u);
}

TEST_F(Events, EverySessionOfTheUnitHearsIt) {
    // Other connects to the same address as Unit, while Elsewhere connects to a different unit.
    Session Other("127.0.0.1");
    Session Elsewhere("127.0.0.2");
    Recorder OtherSeen, ElsewhereSeen;
    Other.SetStateEventCallback(TAMSEL_STATE_PRESETS, &Recorder::OnState, &OtherSeen);
    Elsewhere.SetStateEventCallback(TAMSEL_STATE_PRESETS, &Recorder::OnState, &ElsewhereSeen);
    ASSERT_EQ(Unit->CreateGoto(1, 1000, "x"), TAMSEL_STATUS_OK);
    TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_PRESETS);
    TamselSim::FlushEvents();
    // One presets event from CreateGoto and one fired directly makes 2 for the session on the same
    // unit; the other unit's session hears none.
    EXPECT_EQ(OtherSeen.Count(TAMSEL_STATE_PRESETS), 2u);
    EXPECT_EQ(ElsewhereSeen.Count(TAMSEL_STATE_PRESETS), 0u);
    Other.SetStateEventCallback(TAMSEL_STATE_PRESETS, nullptr, nullptr);
    Elsewhere.SetStateEventCallback(TAMSEL_STATE_PRESETS, nullptr, nullptr);
}

TEST_F(Events, CallbacksMayCallTheLibrary) {
    // Counters are atomic because the library thread writes them while the test thread reads them.
    struct Context {
        Session* S;
        std::atomic<int> Calls{0};
        std::atomic<bool> Ok{true};
    } Ctx{Unit.get()};
    Unit->SetStateEventCallback(
        TAMSEL_STATE_PRESETSTATES,
        [](StateEventType, void* C) {
            auto* X = static_cast<Context*>(C);
            std::vector<PresetState> States;
            // Calls back into the same session from inside its callback. Ok stays false once any
            // such call has failed.
            X->Ok = X->Ok && X->S->GetPresetStates(States) == TAMSEL_STATUS_OK;
            ++X->Calls;
        },
        &Ctx);
    ASSERT_EQ(Unit->Take(1), TAMSEL_STATUS_OK);
    TamselSim::FlushEvents();
    // Take(1) must cause exactly one preset-state delivery.
    EXPECT_EQ(Ctx.Calls.load(), 1);
    EXPECT_TRUE(Ctx.Ok.load());
}

TEST_F(Events, RegistrationsSurviveAReconnectButOfflineUnitsAreSilent) {
    RegisterAll(*Unit, Seen);
    // While the unit is offline, and again after it is back online but before Reconnect, fired
    // events must not reach the recorder.
    TamselSim::SetOnline(DemoUnits::Kona, false);
    TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_ASSETS);
    TamselSim::SetOnline(DemoUnits::Kona, true);
    TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_ASSETS); // session not reconnected yet
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_ASSETS), 0u);
    // After Reconnect, the earlier registrations must still deliver, both for state events and for
    // playback events.
    ASSERT_TRUE(Unit->Reconnect());
    TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_ASSETS);
    TamselSim::FirePlaybackEvent(DemoUnits::Kona, TAMSEL_PBEVENT_SEEK, 3, 1234);
    TamselSim::FlushEvents();
    EXPECT_EQ(Seen.Count(TAMSEL_STATE_ASSETS), 1u);
    std::lock_guard<std::mutex> Lock(Seen.Mutex);
    ASSERT_EQ(Seen.Playback.size(), 1u);
    EXPECT_EQ(Seen.Playback[0], std::make_tuple(TAMSEL_PBEVENT_SEEK, 3, 1234));
}

namespace {
// A callback that holds until released, to catch an unregistration that does
// not wait for it.
struct Gate {
    // Guards every flag below. Entered is set when the callback starts and Exited when it
    // finishes; Released lets a held callback go.
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Entered = false;
    bool Released = false;
    bool Exited = false;
    // When set, the callback removes its own registration instead of waiting. S is the session it
    // does that on, and is used only in that case.
    bool ClearFromInside = false;
    Session* S = nullptr;

    static void OnState(StateEventType Type, void* Context) {
        auto* G = static_cast<Gate*>(Context);
        std::unique_lock<std::mutex> Lock(G->Mutex);
        G->Entered = true;
        G->Changed.notify_all();
        if (G->ClearFromInside) {
            // Drops the gate's mutex across the library call, so no gate lock is held while the
            // library removes the registration.
            Lock.unlock();
            G->S->SetStateEventCallback(Type, nullptr, nullptr); // must not wait for itself
            Lock.lock();
        } else {
            // Holds the library's delivery here until the test sets Released.
            G->Changed.wait(Lock, [&] { return G->Released; });
        }
        G->Exited = true;
        G->Changed.notify_all();
    }
    // A fatal assertion in a void helper returns only from the helper, so the calling test keeps
    // running after a timeout.
    void WaitEntered() {
        std::unique_lock<std::mutex> Lock(Mutex);
        ASSERT_TRUE(Changed.wait_for(Lock, 5s, [&] { return Entered; }));
    }
};
} // namespace

TEST_F(Events, ClearingWaitsForTheRunningCallback) {
    Gate G;
    // While the callback is held inside Gate, a clear from another thread must not return until
    // the callback has exited.
    Unit->SetStateEventCallback(TAMSEL_STATE_HWSTATE, &Gate::OnState, &G);
    TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_HWSTATE);
    G.WaitEntered();

    std::atomic<bool> Cleared{false};
    bool ExitedBeforeClearReturned = false;
    std::thread Clearer([&] {
        Unit->SetStateEventCallback(TAMSEL_STATE_HWSTATE, nullptr, nullptr);
        std::lock_guard<std::mutex> Lock(G.Mutex);
        // Read under the gate mutex: true means the callback had finished before the clear
        // returned.
        ExitedBeforeClearReturned = G.Exited;
        Cleared = true;
    });
    // Other registrations of the session are not held up meanwhile.
    Unit->SetStateEventCallback(TAMSEL_STATE_ASSETS, nullptr, nullptr);
    {
        std::unique_lock<std::mutex> Lock(G.Mutex);
        // wait_for with a predicate returns the predicate's value at timeout. Here false means the
        // clear was still blocked after 100 ms while the callback was held.
        EXPECT_FALSE(G.Changed.wait_for(Lock, 100ms, [&] { return Cleared.load(); }));
        G.Released = true;
        G.Changed.notify_all();
    }
    Clearer.join();
    EXPECT_TRUE(Cleared.load());
    EXPECT_TRUE(ExitedBeforeClearReturned);

    {
        std::lock_guard<std::mutex> Lock(G.Mutex);
        // Reset so that a delivery after the clear would show up as Entered again.
        G.Entered = false;
    }
    TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_HWSTATE);
    TamselSim::FlushEvents();
    std::lock_guard<std::mutex> Lock(G.Mutex);
    EXPECT_FALSE(G.Entered); // not called after clearing
}

// If clearing from inside the callback waited for that same callback, FlushEvents would never
// return and Exited would stay false.
TEST_F(Events, ClearingFromInsideTheCallbackReturns) {
    Gate G;
    G.ClearFromInside = true;
    G.S = Unit.get();
    Unit->SetStateEventCallback(TAMSEL_STATE_HWSTATE, &Gate::OnState, &G);
    TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_HWSTATE);
    TamselSim::FlushEvents();
    std::lock_guard<std::mutex> Lock(G.Mutex);
    EXPECT_TRUE(G.Exited);
}

TEST_F(Events, DeletingASessionWaitsForItsRunningCallback) {
    // A separate session to the same unit, so deleting it leaves the fixture's Unit untouched.
    auto Doomed = std::make_unique<Session>("127.0.0.1");
    Gate G;
    Doomed->SetStateEventCallback(TAMSEL_STATE_HWSTATE, &Gate::OnState, &G);
    TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_HWSTATE);
    G.WaitEntered();
    std::atomic<bool> Deleted{false};
    std::thread Deleter([&] {
        Doomed.reset();
        Deleted = true;
    });
    {
        std::unique_lock<std::mutex> Lock(G.Mutex);
        // The reset must still be blocked after 100 ms while the callback is held, and must return
        // once it is released.
        EXPECT_FALSE(G.Changed.wait_for(Lock, 100ms, [&] { return Deleted.load(); }));
        G.Released = true;
        G.Changed.notify_all();
    }
    Deleter.join();
    std::lock_guard<std::mutex> Lock(G.Mutex);
    EXPECT_TRUE(G.Exited);
}

// An interpreter that shuts down ends foreign threads that reach for it, by
// unwinding them from inside the callback. That must neither abort the process
// nor leave clearing, deleting or flushing waiting for the ended callback.
TEST(EventsThreadEnded, ACallbackWhoseThreadIsEndedDoesNotAbortOrHang) {
    // The threadsafe style re-runs the test binary for the child instead of only forking. The
    // child then starts with the library's own thread intact.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The callback ends the delivery thread with pthread_exit. Flushing, clearing, deleting and a
    // later fire must all still return, so the child reaches exit code 0. The empty regex accepts
    // any stderr.
    EXPECT_EXIT(
        {
            TamselSim::SetManualClock(true);
            auto S = std::make_unique<Session>("127.0.0.1");
            S->SetStateEventCallback(
                TAMSEL_STATE_HWSTATE, [](StateEventType, void*) { pthread_exit(nullptr); }, nullptr);
            TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_HWSTATE);
            TamselSim::FlushEvents();
            S->SetStateEventCallback(TAMSEL_STATE_HWSTATE, nullptr, nullptr);
            S.reset();
            TamselSim::FireStateEvent(DemoUnits::Kona, TAMSEL_STATE_HWSTATE); // dropped, not queued
            TamselSim::FlushEvents();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
