/*
 * Tests the session registry in three areas. Handles from CreateSessionByIP, GetSessionByGUID and
 * GetSessionByIP hold its recursive mutex, sessions are keyed by unit GUID and reused, and the
 * registry keeps the right session when an address changes hands between units. Lock state is
 * probed from another thread, because the owning thread can always re-enter a recursive mutex. The
 * last two tests load simulated networks where two units share one address and switch them online
 * and offline to see which session each lookup hands out.
 */
#include "shelltest.h"

#include "sim_network.h"

#include <future>
#include <mutex>
#include <thread>

namespace {

// Whether another thread could take the registry lock right now.
bool LockIsFree(SessionManager& Registry) {
    // try_lock on the calling thread would succeed on this recursive mutex even while that thread
    // holds it, so the attempt runs on a fresh thread via std::async. get() waits for that thread
    // and returns its answer; the lock is released when the lambda returns.
    return std::async(std::launch::async,
                      [&] {
                          std::unique_lock<std::recursive_mutex> Lock(Registry.Mutex, std::try_to_lock);
                          return Lock.owns_lock();
                      })
        .get();
}

// A second address of the unit at IP (another adapter), or empty.
std::string SecondAddress(Tamsel::Session& Session, const std::string& IP) {
    // Walks adapter indexes 0 to 7 and stops at the first one GetIP rejects. Returns the first
    // non-empty address different from IP.
    for (int32_t Adapter = 0; Adapter < 8; ++Adapter) {
        Tamsel::NetworkInfo Info{};
        if (Session.GetIP(Adapter, Info) != Tamsel::TAMSEL_STATUS_OK)
            break;
        if (!Info.IP.empty() && Info.IP != IP)
            return Info.IP;
    }
    return {};
}

} // namespace

using SessionRegistry = ShellTest;

// The registry lock is held exactly as long as some SessionHandle owns it.
TEST_F(SessionRegistry, HandleHoldsTheLockForItsLifeOnly) {
    const auto Unit = UnitAt("127.0.0.1");
    ASSERT_TRUE(Registry->CreateSessionByIP(Unit.IP));
    ASSERT_TRUE(LockIsFree(*Registry));

    auto Handle = Registry->GetSessionByGUID(Unit.GUID);
    ASSERT_TRUE(Handle);
    EXPECT_EQ(Handle->Session->GetHost(), Unit.IP);
    EXPECT_FALSE(LockIsFree(*Registry));

    // Moving the handle into a value moves the lock with it.
    SessionHandle Moved = std::move(*Handle);
    // Resetting the moved-from pointer must leave the lock with Moved.
    Handle.reset();
    EXPECT_FALSE(LockIsFree(*Registry));
    { SessionHandle Gone = std::move(Moved); }
    EXPECT_TRUE(LockIsFree(*Registry));
}

// A lookup that finds nothing returns null without keeping the lock.
TEST_F(SessionRegistry, MissesReturnNullWithTheLockFree) {
    const auto Unit = UnitAt("127.0.0.1");
    ASSERT_TRUE(Registry->CreateSessionByIP(Unit.IP));
    EXPECT_FALSE(Registry->GetSessionByGUID("no-such-guid"));
    EXPECT_TRUE(LockIsFree(*Registry));
    EXPECT_FALSE(Registry->GetSessionByIP("127.0.0.250"));
    EXPECT_TRUE(LockIsFree(*Registry));
}

// Three handles on one thread each take the recursive mutex. After two of the three resets it is
// still held; only the last release frees it.
TEST_F(SessionRegistry, NestedHandlesOnOneThreadDoNotDeadlock) {
    const auto Unit = UnitAt("127.0.0.1");
    auto First = Registry->CreateSessionByIP(Unit.IP);
    ASSERT_TRUE(First);
    auto Second = Registry->GetSessionByGUID(Unit.GUID);
    auto Third = Registry->GetSessionByIP(Unit.IP);
    ASSERT_TRUE(Second && Third);
    EXPECT_EQ(First->Session, Second->Session);
    EXPECT_EQ(First->Session, Third->Session);
    First.reset();
    Second.reset();
    EXPECT_FALSE(LockIsFree(*Registry));
    Third.reset();
    EXPECT_TRUE(LockIsFree(*Registry));
}

TEST_F(SessionRegistry, CreatesOneSessionPerUnitAndReusesIt) {
    const auto Units = Tamsel::GetLANTamsels();
    ASSERT_GE(Units.size(), 2u);
    Tamsel::Session* FirstSession = nullptr;
    {
        auto Handle = Registry->CreateSessionByIP(Units[0].IP);
        ASSERT_TRUE(Handle);
        EXPECT_TRUE(Handle->Session->Connected());
        FirstSession = Handle->Session;
    }
    ASSERT_TRUE(Registry->CreateSessionByIP(Units[1].IP));
    EXPECT_EQ(Registry->Sessions.size(), 2u);
    EXPECT_EQ(Registry->Sessions.count(Units[0].GUID), 1u);
    EXPECT_EQ(Registry->Sessions.count(Units[1].GUID), 1u);

    // Creating again for a registered unit returns the same session, so the map keeps one entry
    // per GUID.
    auto Again = Registry->CreateSessionByIP(Units[0].IP);
    ASSERT_TRUE(Again);
    EXPECT_EQ(Again->Session, FirstSession);
    EXPECT_EQ(Registry->Sessions.size(), 2u);
}

// Each failing create returns null and leaves Sessions empty and the lock free. This holds when
// nothing answers, the address is empty, the identity read fails or the unit is offline.
TEST_F(SessionRegistry, FailuresRegisterNothing) {
    const auto Unit = UnitAt("127.0.0.1");
    EXPECT_FALSE(Registry->CreateSessionByIP("127.0.0.250")); // nothing answers
    EXPECT_FALSE(Registry->CreateSessionByIP(""));
    // The failure is armed for one call only, so the offline case below fails for its own reason.
    TamselSim::FailNextCalls("GetUnitID", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    EXPECT_FALSE(Registry->CreateSessionByIP(Unit.IP)); // identity unreadable
    TamselSim::SetOnline(Unit.GUID, false);
    EXPECT_FALSE(Registry->CreateSessionByIP(Unit.IP)); // unit offline
    EXPECT_TRUE(Registry->Sessions.empty());
    EXPECT_TRUE(LockIsFree(*Registry));
}

TEST_F(SessionRegistry, ReconnectsARegisteredSessionOnceEvenWhenItStaysDown) {
    const auto Unit = UnitAt("127.0.0.1");
    Tamsel::Session* Session = Registry->CreateSessionByIP(Unit.IP)->Session;

    TamselSim::SetOnline(Unit.GUID, false);
    ASSERT_FALSE(Session->Connected());
    // Counts are reset so the check below sees only the reconnects caused by the next create.
    TamselSim::ResetCallCounts();
    auto StillDown = Registry->CreateSessionByIP(Unit.IP);
    ASSERT_TRUE(StillDown);
    EXPECT_EQ(StillDown->Session, Session);
    EXPECT_FALSE(StillDown->Session->Connected());
    // Asking for a registered unit that is down still returns its session, after exactly one
    // reconnect attempt, and it stays disconnected.
    EXPECT_EQ(TamselSim::CallCount("Reconnect"), 1);
    StillDown.reset();

    TamselSim::SetOnline(Unit.GUID, true);
    auto Back = Registry->CreateSessionByIP(Unit.IP);
    ASSERT_TRUE(Back);
    EXPECT_EQ(Back->Session, Session);
    EXPECT_TRUE(Back->Session->Connected());
}

TEST_F(SessionRegistry, UnitAtTwoAddressesKeepsItsFirstSession) {
    const auto Unit = UnitAt("127.0.0.1");
    auto First = Registry->CreateSessionByIP(Unit.IP);
    ASSERT_TRUE(First);
    // The second address is the one the unit itself reports for another adapter.
    const std::string Other = SecondAddress(*First->Session, Unit.IP);
    ASSERT_FALSE(Other.empty()) << "the demo unit at 127.0.0.1 needs a second adapter";
    Tamsel::Session* FirstSession = First->Session;
    First.reset();

    auto Second = Registry->CreateSessionByIP(Other);
    ASSERT_TRUE(Second);
    // Reaching the unit by another address hands out the existing session and keeps its original
    // host.
    EXPECT_EQ(Second->Session, FirstSession);
    EXPECT_EQ(Registry->Sessions.size(), 1u);
    EXPECT_EQ(Second->Session->GetHost(), Unit.IP);
    // The session made for the second address is gone: looking the address up
    // finds nothing, since no registered session has it as its host.
    Second.reset();
    EXPECT_FALSE(Registry->GetSessionByIP(Other));
}

TEST_F(SessionRegistry, DeletesByGUIDAndByAddress) {
    const auto Units = Tamsel::GetLANTamsels();
    ASSERT_GE(Units.size(), 2u);
    ASSERT_TRUE(Registry->CreateSessionByIP(Units[0].IP));
    ASSERT_TRUE(Registry->CreateSessionByIP(Units[1].IP));
    EXPECT_TRUE(Registry->DeleteSessionByGUID(Units[0].GUID));
    EXPECT_FALSE(Registry->DeleteSessionByGUID(Units[0].GUID));
    EXPECT_FALSE(Registry->DeleteSessionByIP(Units[0].IP));
    EXPECT_TRUE(Registry->DeleteSessionByIP(Units[1].IP));
    EXPECT_TRUE(Registry->Sessions.empty());
    EXPECT_TRUE(LockIsFree(*Registry));
}

// Xray replaced at its address by Yankee: the session kept for Xray there
// reaches Yankee once reconnected, and is handed out neither as Yankee's nor
// as Xray's; asking by address gives Yankee a session of its own. Once Xray
// is back, its own session serves it again.
TEST_F(SessionRegistry, AnotherUnitAtAnAddressGetsItsOwnSessionThere) {
    using namespace SimNetwork::Replaced;
    std::string Error;
    ASSERT_TRUE(LoadXrayAtSharedIP(Error)) << Error;
    // Asks the session which unit it reaches now. A null handle yields no GUID, so the comparison
    // fails instead of dereferencing null.
    const auto GUIDOf = [](const std::unique_ptr<SessionHandle>& Handle) {
        std::string GUID, Nickname;
        if (Handle)
            Handle->Session->GetUnitID(GUID, Nickname);
        return GUID;
    };
    // The session registered under GUID, or null. The handle and its lock end when the lambda
    // returns.
    const auto Registered = [this](const std::string& GUID) {
        const auto Handle = Registry->GetSessionByGUID(GUID);
        return Handle ? Handle->Session : nullptr;
    };
    Tamsel::Session* Xray = nullptr;
    {
        const auto First = Registry->CreateSessionByIP(SharedIP);
        ASSERT_EQ(GUIDOf(First), XrayGUID);
        Xray = First->Session;
    }

    TamselSim::SetOnline(XrayGUID, false);
    TamselSim::SetOnline(YankeeGUID, true);
    // Asked twice so the repeat, with Yankee already registered, must return the same session.
    // Sessions stays at two, Xray's kept one and Yankee's own, with no third made.
    for (int Ask = 0; Ask < 2; ++Ask) {
        SCOPED_TRACE(Ask);
        auto Created = Registry->CreateSessionByIP(SharedIP);
        EXPECT_EQ(GUIDOf(Created), YankeeGUID);
        ASSERT_TRUE(Created);
        EXPECT_NE(Created->Session, Xray);
        EXPECT_EQ(Created->Session, Registered(YankeeGUID));
        auto Found = Registry->GetSessionByIP(SharedIP);
        EXPECT_EQ(Found ? Found->Session : nullptr, Created->Session);
        EXPECT_EQ(Registered(XrayGUID), nullptr);
        EXPECT_EQ(Registry->Sessions.size(), 2u);
    }
    EXPECT_TRUE(LockIsFree(*Registry));

    TamselSim::SetOnline(YankeeGUID, false);
    TamselSim::SetOnline(XrayGUID, true);
    // Once Xray answers at the shared address again, the session first made for it is handed out
    // and found by its GUID once more.
    auto Back = Registry->CreateSessionByIP(SharedIP);
    EXPECT_EQ(GUIDOf(Back), XrayGUID);
    ASSERT_TRUE(Back);
    EXPECT_EQ(Back->Session, Xray);
    EXPECT_EQ(Registered(XrayGUID), Xray);
}

// Xray's address taken by Yankee while Xray was away, Xray comes back at
// another address: asked for there, the registry hands out Xray's session,
// now reaching Xray at that address, whether or not it found Yankee on it
// meanwhile, and keeps Yankee's own.
TEST_F(SessionRegistry, AUnitBackAtAnotherAddressGetsItsSessionThere) {
    using namespace SimNetwork::Replaced;
    // Yankee first: with both online, the shared address is Yankee's.
    const auto Unit = [](const char* GUID, std::vector<std::string> MoreIPs) {
        SimNetwork::UnitDef Def;
        Def.GUID = GUID;
        Def.IP = SharedIP;
        Def.MoreIPs = std::move(MoreIPs);
        return Def;
    };
    // Runs the scenario with and without Yankee getting a session in between. Sessions is cleared
    // and the network reloaded each pass so the passes share no state.
    for (const bool YankeeAskedFor : {true, false}) {
        SCOPED_TRACE(YankeeAskedFor);
        Registry->Sessions.clear();
        std::string Error;
        ASSERT_TRUE(SimNetwork::Load({Unit(YankeeGUID, {}), Unit(XrayGUID, {XrayIP})}, Error)) << Error;
        // With Yankee offline, the first create at the shared address reaches Xray.
        TamselSim::SetOnline(YankeeGUID, false);
        Tamsel::Session* Xray = nullptr;
        {
            const auto First = Registry->CreateSessionByIP(SharedIP);
            ASSERT_TRUE(First);
            Xray = First->Session;
        }
        TamselSim::SetOnline(XrayGUID, false);
        TamselSim::SetOnline(YankeeGUID, true);
        Tamsel::Session* Yankee = nullptr;
        if (YankeeAskedFor) {
            const auto Own = Registry->CreateSessionByIP(SharedIP);
            ASSERT_TRUE(Own);
            Yankee = Own->Session;
            // With Yankee registered at Xray's former address, OtherUnitAt names Yankee for Xray.
            ASSERT_EQ(Registry->OtherUnitAt(XrayGUID), std::optional<std::string>(YankeeGUID));
        }

        TamselSim::SetOnline(XrayGUID, true);
        {
            const auto Back = Registry->CreateSessionByIP(XrayIP);
            ASSERT_TRUE(Back);
            EXPECT_EQ(Back->Session, Xray);
            std::string GUID, Nickname;
            EXPECT_EQ(Back->Session->GetUnitID(GUID, Nickname), Tamsel::TAMSEL_STATUS_OK);
            EXPECT_EQ(GUID, XrayGUID);
            EXPECT_EQ(Back->Session->GetHost(), XrayIP);
        }
        // Once Xray is reached at its new address, no other unit is recorded against it.
        EXPECT_EQ(Registry->OtherUnitAt(XrayGUID), std::nullopt);
        const auto Found = Registry->GetSessionByGUID(XrayGUID);
        EXPECT_EQ(Found ? Found->Session : nullptr, Xray);
        const auto Other = Registry->GetSessionByIP(SharedIP);
        // When Yankee was never asked for, Yankee stays null, so the shared address must then find
        // no session at all.
        EXPECT_EQ(Other ? Other->Session : nullptr, Yankee);
    }
}
