// The system creator's widget-free rules: unit-list texts, the modes each
// model offers, the refresh rates a set of modes shares, and the name tables.
#include "core/outputpickers.h"
#include "core/statustext.h"
#include "core/unitnames.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include <string>
#include <vector>

using namespace Tamsel;

// The item text joins the IP and the model name with " - "; the tool tip puts one field per line,
// seven in all, in the order IP, GUID, Nickname, Type, Version, API and Current role, with "v" set
// before the API version.
TEST(UnitTexts, ItemTextAndToolTip) {
    LANTamsel Unit{};
    Unit.IP = "10.0.0.7";
    Unit.GUID = "guid-7";
    Unit.Nickname = "Bühne & Saal";
    Unit.Type = TAMSEL_UTYPE_SERVER_TORVA;
    Unit.CommunicatorVersion = "3.4.2";
    Unit.APIVersion = "3.4";
    Unit.CurrentRole = TAMSEL_ROLE_MIRROR;
    EXPECT_EQ(UnitItemText(Unit), "10.0.0.7 - Server Torva");
    EXPECT_EQ(UnitToolTip(Unit), QString("IP: 10.0.0.7\nGUID: guid-7\nNickname: Bühne & Saal\nType: Server Torva\n"
                                         "Version: 3.4.2\nAPI: v3.4\nCurrent role: Mirror"));

    // A nickname in Latin-1 (not valid UTF-8) shows as such.
    Unit.Nickname = "B\xfchne";
    // Index 2 of the split tool tip is the nickname line, so each check here reads only that
    // field.
    EXPECT_EQ(UnitToolTip(Unit).split('\n')[2], QString("Nickname: Bühne"));
    // One with line breaks keeps to its line.
    Unit.Nickname = "Stage\r\nLeft";
    // The count stays at seven because the CR LF pair became one space: "Stage\r\nLeft" shows as
    // "Stage Left", and the fields below keep their indexes.
    ASSERT_EQ(UnitToolTip(Unit).split('\n').size(), 7);
    EXPECT_EQ(UnitToolTip(Unit).split('\n')[2], QString("Nickname: Stage Left"));

    // No nickname, a model and a role newer than the tables.
    for (const std::string& Nickname : {std::string(), Unit.GUID}) {
        Unit.Nickname = Nickname;
        // 9 and 7 lie past every named model and role, so both name lookups fall back to
        // "<INVALID>" and the tool tip still has seven lines.
        Unit.Type = UnitType(9);
        Unit.CurrentRole = UnitRole(7);
        const QStringList Lines = UnitToolTip(Unit).split('\n');
        ASSERT_EQ(Lines.size(), 7);
        EXPECT_EQ(Lines[2], "Nickname: None");
        EXPECT_EQ(Lines[3], "Type: <INVALID>");
        EXPECT_EQ(Lines[6], "Current role: <INVALID>");
    }
    // The type is still 9 after the loop, so the item text falls back to the same placeholder.
    EXPECT_EQ(UnitItemText(Unit), "10.0.0.7 - <INVALID>");
}

TEST(UnitTexts, StatusTextsKeepTheNumberAndNameTheFailure) {
    // Every text starts with the number itself and adds the meaning in brackets; 7 and 42 both get
    // the unknown-status wording, and 0 is not among the cases.
    const std::pair<int32_t, const char*> Cases[] = {
        {-1, "-1 (no valid answer from the unit)"},         {1, "1 (the command failed on the unit)"},
        {2, "2 (the unit does not implement the command)"}, {3, "3 (an internal error on the unit)"},
        {4, "4 (the unit took the command as malformed)"},  {5, "5 (the unit is not on the network)"},
        {6, "6 (the unit does not support the command)"},   {7, "7 (a status this program does not know)"},
        {42, "42 (a status this program does not know)"},
    };
    for (const auto& [Status, Text] : Cases)
        EXPECT_EQ(StatusText(StatusCode(Status)), Text) << Status;
}

TEST(UnitTexts, ModelAndRoleNames) {
    const char* Types[] = {"<INVALID>", "Server Pento", "Server Torva", "Server Miran", "Zirel", "<INVALID>"};
    // The loop runs up to and including TAMSEL_UTYPE_MAX, so the table needs one entry for each
    // value from 0 to the maximum; both ends, 0 and the maximum itself, expect "<INVALID>".
    for (uint32_t Type = 0; Type <= TAMSEL_UTYPE_MAX; ++Type)
        EXPECT_EQ(UnitTypeName(UnitType(Type)), Types[Type]) << Type;
    const char* Roles[] = {"<INVALID>", "Single", "Primary", "Mirror", "<INVALID>"};
    // Roles follow the same shape: 0 and TAMSEL_ROLE_MAX expect "<INVALID>", and the three named
    // roles lie between them.
    for (uint32_t Role = 0; Role <= TAMSEL_ROLE_MAX; ++Role)
        EXPECT_EQ(UnitRoleName(UnitRole(Role)), Roles[Role]) << Role;
}

namespace {

// The ten modes in the order OfferedModes is expected to return them; EXPECT_EQ on vectors
// compares order as well as content.
const std::vector<ResolutionMode> AllModes = {
    TAMSEL_RES_720P,    TAMSEL_RES_1080I,    TAMSEL_RES_1080P,       TAMSEL_RES_1080PSF,  TAMSEL_RES_2160P,
    TAMSEL_RES_2160PSF, TAMSEL_RES_DCI_2048, TAMSEL_RES_DCI_2048PSF, TAMSEL_RES_DCI_4096, TAMSEL_RES_DCI_4096PSF};
// The six modes without 2160 or DCI 4096, kept in the same relative order as AllModes.
const std::vector<ResolutionMode> HDModes = {TAMSEL_RES_720P,    TAMSEL_RES_1080I,    TAMSEL_RES_1080P,
                                             TAMSEL_RES_1080PSF, TAMSEL_RES_DCI_2048, TAMSEL_RES_DCI_2048PSF};

// Treats every number from From to To, both included, as a refresh mode, so
// Rates(TAMSEL_REFRESH_50, TAMSEL_REFRESH_60) holds every value between the two enumerators; a
// From greater than To gives an empty list.
std::vector<RefreshMode> Rates(uint32_t From, uint32_t To) {
    std::vector<RefreshMode> List;
    for (uint32_t Rate = From; Rate <= To; ++Rate)
        List.push_back(RefreshMode(Rate));
    return List;
}

} // namespace

// Outputs are numbered 0 to 3. Only the Pento and the Torva limit any output to HDModes, and the
// Torva does so just on outputs 0 and 1; an invalid or unknown model (9) is offered every mode.
TEST(OutputPickers, ModesOfferedPerModelAndOutput) {
    struct Case {
        UnitType Type;
        std::vector<ResolutionMode> Outputs[4];
    };
    const Case Cases[] = {
        {TAMSEL_UTYPE_SERVER_PENTO, {HDModes, HDModes, HDModes, HDModes}},
        {TAMSEL_UTYPE_SERVER_TORVA, {HDModes, HDModes, AllModes, AllModes}},
        {TAMSEL_UTYPE_SERVER_MIRAN, {AllModes, AllModes, AllModes, AllModes}},
        {TAMSEL_UTYPE_ZIREL, {AllModes, AllModes, AllModes, AllModes}},
        {TAMSEL_UTYPE_INVALID, {AllModes, AllModes, AllModes, AllModes}},
        {UnitType(9), {AllModes, AllModes, AllModes, AllModes}},
    };
    for (const Case& C : Cases)
        for (int Output = 0; Output < 4; ++Output)
            EXPECT_EQ(OfferedModes(C.Type, Output), C.Outputs[Output]) << "type " << C.Type << " output " << Output;
}

// The result keeps only the rates that every output's mode allows. 1080P alone allows 23.98 to 60;
// adding 720P cuts this to 50 to 60; adding 1080PSF instead cuts it to 23.98 to 30; and 720P
// together with 1080PSF leaves nothing.
TEST(OutputPickers, RefreshRatesSharedByTheOutputModes) {
    const auto P1080 = TAMSEL_RES_1080P;
    struct Case {
        std::vector<ResolutionMode> Modes;
        std::vector<RefreshMode> Expected;
    };
    const Case Cases[] = {
        {{P1080, P1080, P1080, P1080}, Rates(TAMSEL_REFRESH_23_98, TAMSEL_REFRESH_60)},
        {{TAMSEL_RES_720P, P1080, P1080, P1080}, Rates(TAMSEL_REFRESH_50, TAMSEL_REFRESH_60)},
        {{P1080, TAMSEL_RES_1080I, P1080, TAMSEL_RES_2160P}, Rates(TAMSEL_REFRESH_50, TAMSEL_REFRESH_60)},
        {{TAMSEL_RES_1080PSF, P1080, P1080, P1080}, Rates(TAMSEL_REFRESH_23_98, TAMSEL_REFRESH_30)},
        {{P1080, TAMSEL_RES_DCI_2048PSF, TAMSEL_RES_DCI_4096, P1080}, Rates(TAMSEL_REFRESH_23_98, TAMSEL_REFRESH_30)},
        {{P1080, P1080, P1080, TAMSEL_RES_DCI_4096PSF}, Rates(TAMSEL_REFRESH_23_98, TAMSEL_REFRESH_30)},
        {{TAMSEL_RES_720P, TAMSEL_RES_1080PSF, P1080, P1080}, {}},
        {{TAMSEL_RES_1080I, P1080, P1080, TAMSEL_RES_DCI_4096PSF}, {}},
        // An output without a known mode adds no limit.
        {{TAMSEL_RES_INVALID, TAMSEL_RES_INVALID, TAMSEL_RES_INVALID, TAMSEL_RES_INVALID},
         Rates(TAMSEL_REFRESH_23_98, TAMSEL_REFRESH_60)},
        {{TAMSEL_RES_INVALID, TAMSEL_RES_720P, TAMSEL_RES_INVALID, P1080}, Rates(TAMSEL_REFRESH_50, TAMSEL_REFRESH_60)},
    };
    // Indexing instead of a range loop lets a failure name the case by its position.
    for (size_t I = 0; I < std::size(Cases); ++I)
        EXPECT_EQ(CommonRefreshRates(Cases[I].Modes), Cases[I].Expected) << "case " << I;
}

TEST(OutputPickers, NameTablesAndTheirReverse) {
    // The HDR and EOTF tables must equal these maps exactly. The reverse maps are then checked
    // entry by entry and by size, so each name maps back to its one mode and no extra name exists.
    const std::map<HDRMode, QString> HDR = {{TAMSEL_HDR_DISABLED, "Disabled"},
                                            {TAMSEL_HDR_BT2020, "BT2020"},
                                            {TAMSEL_HDR_DCI_P3, "DCI P3"},
                                            {TAMSEL_HDR_DOLBY, "Dolbyvision"}};
    const std::map<EOTFMode, QString> EOTF = {{TAMSEL_EOTF_NORMAL, "Normal"},
                                              {TAMSEL_EOTF_HLG, "HLG"},
                                              {TAMSEL_EOTF_PQ, "PQ"},
                                              {TAMSEL_EOTF_UNSPECIFIED, "Unspecified"}};
    EXPECT_EQ(HDRToName, HDR);
    EXPECT_EQ(EOTFToName, EOTF);
    for (const auto& [Mode, Name] : HDR)
        EXPECT_EQ(NameToHDR.at(Name), Mode);
    for (const auto& [Mode, Name] : EOTF)
        EXPECT_EQ(NameToEOTF.at(Name), Mode);
    EXPECT_EQ(NameToHDR.size(), 4u);
    EXPECT_EQ(NameToEOTF.size(), 4u);

    // The first key of a shared value wins.
    const std::map<int, std::string> Shared = {{1, "a"}, {2, "b"}, {3, "a"}};
    // The keys are visited in ascending order, so "a" keeps 1 and the later key 3 is dropped.
    EXPECT_EQ(RebuildMapBackwards(Shared), (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
}
