// Hardware state, BMD outputs and mirrored pairs.
#include "simfixture.h"

#include <atomic>

using namespace Tamsel;

class Outputs : public SimFixture {};

// The demo Kona unit starts with every output at 1080p, a rate of 25, audio config SDI2 and the
// sinks kona and ndi.
TEST_F(Outputs, KonaStateAndModeRules) {
    KonaHardwareState K{};
    ASSERT_EQ(Unit->GetKonaHardwareState(K), TAMSEL_STATUS_OK);
    for (ResolutionMode M : K.Resolutions)
        EXPECT_EQ(M, TAMSEL_RES_1080P);
    EXPECT_EQ(K.RefreshRate, TAMSEL_REFRESH_25);
    EXPECT_EQ(K.AudioConfig, TAMSEL_KAC_SDI2);
    std::vector<std::string> Sinks;
    ASSERT_EQ(Unit->GetSupportedSinks(Sinks), TAMSEL_STATUS_OK);
    EXPECT_EQ(Sinks, (std::vector<std::string>{"kona", "ndi"}));

    using Modes = std::array<ResolutionMode, 4>;
    const Modes All720 = {TAMSEL_RES_720P, TAMSEL_RES_720P, TAMSEL_RES_720P, TAMSEL_RES_720P};
    const Modes Mixed = {TAMSEL_RES_1080P, TAMSEL_RES_1080PSF, TAMSEL_RES_2160P, TAMSEL_RES_DCI_4096};
    struct Case {
        Modes Resolutions;
        RefreshMode Rate;
        bool Accepted;
    };
    // A case either applies in full or changes nothing. An accepted case also sets the HDR,
    // constant luminance and audio arguments.
    const Case Cases[] = {
        {All720, TAMSEL_REFRESH_25, false},     // 720p runs at 50 and above
        {All720, TAMSEL_REFRESH_50, true},      //
        {Mixed, TAMSEL_REFRESH_50, false},      // 1080PsF stops at 30
        {Mixed, TAMSEL_REFRESH_29_97, true},    //
        {Mixed, TAMSEL_REFRESH_INVALID, false}, // never a mode without a rate
        {{TAMSEL_RES_INVALID, TAMSEL_RES_1080P, TAMSEL_RES_1080P, TAMSEL_RES_1080P}, TAMSEL_REFRESH_25, false},
        {All720, TAMSEL_REFRESH_MAX, false},
    };
    // Before is read again on every pass because accepted cases change the state. For example, the
    // refused Mixed-at-50 case must leave the All720-at-50 state that the case before it set.
    for (const Case& C : Cases) {
        KonaHardwareState Before{};
        Unit->GetKonaHardwareState(Before);
        const StatusCode S =
            Unit->SetKonaHardwareMode(C.Resolutions, C.Rate, TAMSEL_HDR_BT2020, TAMSEL_EOTF_PQ, true, TAMSEL_KAC_SDI1);
        KonaHardwareState After{};
        Unit->GetKonaHardwareState(After);
        if (C.Accepted) {
            EXPECT_EQ(S, TAMSEL_STATUS_OK) << C.Rate;
            EXPECT_EQ(After.Resolutions, C.Resolutions);
            EXPECT_EQ(After.RefreshRate, C.Rate);
            EXPECT_EQ(After.HDRMode, TAMSEL_HDR_BT2020);
            EXPECT_TRUE(After.ConstLumin);
            EXPECT_EQ(After.AudioConfig, TAMSEL_KAC_SDI1);
        } else {
            EXPECT_NE(S, TAMSEL_STATUS_OK) << C.Rate;
            EXPECT_EQ(After.Resolutions, Before.Resolutions);
            EXPECT_EQ(After.RefreshRate, Before.RefreshRate);
        }
    }

    // The NDI unit has no Kona hardware, so both reading and setting the state are refused.
    Session NDI("127.0.0.3");
    EXPECT_NE(NDI.GetKonaHardwareState(K), TAMSEL_STATUS_OK);
    EXPECT_NE(NDI.SetKonaHardwareMode(All720, TAMSEL_REFRESH_50), TAMSEL_STATUS_OK);
}

// The BMD unit has outputs 0 and 1. Output 1 reads 1080i at 50. An index past the last output
// returns UNSUPPORTED. A mode the output refuses, such as 2160p or 1080i at 25 on output 0,
// returns FAILED instead.
TEST_F(Outputs, BmdOutputsByIndexWithinTheModel) {
    Session BMD("127.0.0.2");
    ResolutionMode Mode{};
    RefreshMode Rate{};
    ASSERT_EQ(BMD.GetBMDResolution(1, Mode, Rate), TAMSEL_STATUS_OK);
    EXPECT_EQ(Mode, TAMSEL_RES_1080I);
    EXPECT_EQ(Rate, TAMSEL_REFRESH_50);
    // Past the unit's outputs: no such output, which a refused mode is not.
    EXPECT_EQ(BMD.GetBMDResolution(2, Mode, Rate), TAMSEL_STATUS_UNSUPPORTED);
    EXPECT_EQ(BMD.SetBMDResolution(2, TAMSEL_RES_1080P, TAMSEL_REFRESH_25), TAMSEL_STATUS_UNSUPPORTED);
    EXPECT_EQ(BMD.SetBMDResolution(0, TAMSEL_RES_2160P, TAMSEL_REFRESH_25),
              TAMSEL_STATUS_FAILED); // not on output 1 of this model
    EXPECT_EQ(BMD.SetBMDResolution(0, TAMSEL_RES_1080I, TAMSEL_REFRESH_25), TAMSEL_STATUS_FAILED);
    ASSERT_EQ(BMD.SetBMDResolution(0, TAMSEL_RES_1080PSF, TAMSEL_REFRESH_24), TAMSEL_STATUS_OK);
    ASSERT_EQ(BMD.GetBMDResolution(0, Mode, Rate), TAMSEL_STATUS_OK);
    EXPECT_EQ(Mode, TAMSEL_RES_1080PSF);
    EXPECT_EQ(Rate, TAMSEL_REFRESH_24);
    // In the demo the Kona unit has no BMD outputs, so every index is UNSUPPORTED.
    EXPECT_EQ(Unit->GetBMDResolution(0, Mode, Rate), TAMSEL_STATUS_UNSUPPORTED); // the Kona unit has none
}

// The mirror pair is the Windows unit as primary and the NDI unit as its mirror. The test checks
// the roles, then deconfigures the pair, then builds new pairs by push and by pull.
TEST_F(Outputs, MirrorsPushPullAndDeconfigure) {
    Session Primary("127.0.0.2"), Mirror("127.0.0.3");
    UnitRole Role{};
    ASSERT_EQ(Mirror.GetCurrentRole(Role), TAMSEL_STATUS_OK);
    EXPECT_EQ(Role, TAMSEL_ROLE_MIRROR);
    bool IsMirror = false;
    ASSERT_EQ(Mirror.IsMirror(IsMirror), TAMSEL_STATUS_OK);
    EXPECT_TRUE(IsMirror);
    Tamsel::Mirror M{};
    ASSERT_EQ(Mirror.GetDesignatedPrimary(M), TAMSEL_STATUS_OK);
    EXPECT_EQ(M.UnitID, DemoUnits::BMD);
    // While the designated primary is offline, the effective primary becomes the mirror itself.
    // The primary's session is reconnected before it is used again.
    TamselSim::SetOnline(DemoUnits::BMD, false);
    ASSERT_EQ(Mirror.GetEffectivePrimary(M), TAMSEL_STATUS_OK);
    EXPECT_EQ(M.UnitID, DemoUnits::NDI); // the mirror stands in
    TamselSim::SetOnline(DemoUnits::BMD, true);
    ASSERT_TRUE(Primary.Reconnect());

    // Deconfiguring from the primary's side turns the mirror back into a single unit and leaves
    // the primary with no mirrors.
    ASSERT_EQ(Primary.DeconfigureSync(), TAMSEL_STATUS_OK);
    ASSERT_EQ(Mirror.GetCurrentRole(Role), TAMSEL_STATUS_OK);
    EXPECT_EQ(Role, TAMSEL_ROLE_SINGLE);
    std::vector<Tamsel::Mirror> Mirrors;
    ASSERT_EQ(Primary.GetMirrors(Mirrors), TAMSEL_STATUS_OK);
    EXPECT_TRUE(Mirrors.empty());

    // Push: the Kona unit's presets go to the mirror.
    ASSERT_EQ(Unit->AddMirror("127.0.0.3"), TAMSEL_STATUS_OK);
    // After a push the mirror holds the same number of presets as the Kona unit.
    std::vector<Preset> Mine, Theirs;
    Unit->GetPresets(Mine);
    Mirror.GetPresets(Theirs);
    EXPECT_EQ(Theirs.size(), Mine.size());
    ASSERT_EQ(Unit->GetMirrors(Mirrors), TAMSEL_STATUS_OK);
    ASSERT_EQ(Mirrors.size(), 1u);
    EXPECT_EQ(Mirrors[0].IP, "127.0.0.3");
    EXPECT_TRUE(Mirrors[0].IsAlive);
    // In the LAN listing, index 0 is the Kona unit, now primary, and index 2 is the NDI unit, its
    // mirror.
    const std::vector<LANTamsel> Lan = GetLANTamsels();
    EXPECT_EQ(Lan[0].CurrentRole, TAMSEL_ROLE_PRIMARY);
    EXPECT_EQ(Lan[2].CurrentRole, TAMSEL_ROLE_MIRROR);

    // Pull: the Windows unit takes the presets of its new mirror.
    ASSERT_EQ(Primary.AddMirror("!127.0.0.3"), TAMSEL_STATUS_OK);
    // A "!" before the address pulls. The Windows unit takes the mirror's presets, which since the
    // push match the Kona unit's, so the counts agree with Mine.
    std::vector<Preset> Pulled;
    Primary.GetPresets(Pulled);
    EXPECT_EQ(Pulled.size(), Mine.size());
    ASSERT_EQ(Unit->GetCurrentRole(Role), TAMSEL_STATUS_OK);
    EXPECT_EQ(Role, TAMSEL_ROLE_SINGLE); // lost its only mirror

    // AddMirror refuses the unit's own address, an address with no unit, and a bare "!".
    EXPECT_NE(Primary.AddMirror("127.0.0.2"), TAMSEL_STATUS_OK); // itself
    EXPECT_NE(Primary.AddMirror("192.0.2.1"), TAMSEL_STATUS_OK);
    EXPECT_NE(Primary.AddMirror("!"), TAMSEL_STATUS_OK);
}

// The verbatim setters store values that SetKonaHardwareMode would refuse, such as 42, MAX, rate
// 99 and out-of-range BMD pairs. Each setter raises one HWSTATE event, so after the flush exactly
// two reports arrive. The callback's context is the address of Reports, a local, so the callback
// is cleared before the test returns.
TEST_F(Outputs, VerbatimControlsStoreModesTheSettersRefuse) {
    std::atomic<int> Reports{0};
    Unit->SetStateEventCallback(
        TAMSEL_STATE_HWSTATE, [](StateEventType, void* C) { ++*static_cast<std::atomic<int>*>(C); }, &Reports);
    KonaHardwareState Odd{};
    Odd.Resolutions = {TAMSEL_RES_1080P, TAMSEL_RES_INVALID, ResolutionMode(42), TAMSEL_RES_MAX};
    Odd.RefreshRate = RefreshMode(99);
    Odd.AudioConfig = TAMSEL_KAC_SDI3;
    TamselSim::SetKonaStateVerbatim(DemoUnits::Kona, Odd);
    const std::vector<std::pair<ResolutionMode, RefreshMode>> Outputs = {{TAMSEL_RES_INVALID, TAMSEL_REFRESH_50},
                                                                         {TAMSEL_RES_720P, TAMSEL_REFRESH_INVALID},
                                                                         {ResolutionMode(77), RefreshMode(12)}};
    // This gives the Kona unit three BMD outputs where it had none, so index 3 lies past the end.
    TamselSim::SetBMDOutputsVerbatim(DemoUnits::Kona, Outputs);
    TamselSim::FlushEvents();
    EXPECT_EQ(Reports, 2);

    KonaHardwareState K{};
    ASSERT_EQ(Unit->GetKonaHardwareState(K), TAMSEL_STATUS_OK);
    EXPECT_EQ(K.Resolutions, Odd.Resolutions);
    EXPECT_EQ(K.RefreshRate, Odd.RefreshRate);
    EXPECT_EQ(K.AudioConfig, TAMSEL_KAC_SDI3);
    for (uint32_t Index = 0; Index < Outputs.size(); ++Index) {
        ResolutionMode Mode{};
        RefreshMode Rate{};
        ASSERT_EQ(Unit->GetBMDResolution(Index, Mode, Rate), TAMSEL_STATUS_OK) << Index;
        EXPECT_EQ(std::make_pair(Mode, Rate), Outputs[Index]) << Index;
    }
    ResolutionMode Mode{};
    RefreshMode Rate{};
    // Index 3 lies past the three outputs just stored, so the read is refused.
    EXPECT_NE(Unit->GetBMDResolution(3, Mode, Rate), TAMSEL_STATUS_OK);
    Unit->SetStateEventCallback(TAMSEL_STATE_HWSTATE, nullptr, nullptr);
}
