/*
 * Turns a unit's presets and configuration into two line-based texts and back again. EncodePresets
 * and EncodeConfiguration build records through LineWriter, which joins space-separated tokens and
 * percent-escapes strings. ParsePresets and ParseConfiguration split a text with Lines, read each
 * record's tokens through LineReader, and throw Malformed at the first thing they reject. Restore
 * runs both parsers before it touches the unit, so a failure in either text leaves the unit as it
 * was. Only after that does it write presets, assets, paths, the nickname and the outputs the
 * unit's model accepts. Record layouts in the writers and in the readers must change together.
 */
#include "StateCodec.h"

#include "OutputModes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>

namespace Tamsel::Standin::StateCodec {

namespace {

// This is the first line of every presets text. Lines rejects any text whose first line differs,
// so changing the trailing number makes older texts unreadable.
constexpr const char* PresetsHeader = "TAMSEL-PRESETS 1";
constexpr const char* ConfigHeader = "TAMSEL-CONFIG 1";

// --- Writing -----------------------------------------------------------------

class LineWriter {
public:
    LineWriter& Word(const char* W) { return Raw(W); }
    LineWriter& Int(int64_t V) { return Raw(std::to_string(V)); }
    // Writes the float's 32-bit pattern as an unsigned integer, so NaN payloads, infinities and
    // negative zero come back bit for bit through LineReader::Float.
    LineWriter& Float(float V) {
        uint32_t Bits;
        std::memcpy(&Bits, &V, sizeof Bits); // exact, whatever the value
        return Int(Bits);
    }
    // Quotes S and writes each control byte, blank, percent sign, quote and 0x7F as % plus two
    // upper-case hex digits, so a token never holds a space or a newline. For example, a b becomes
    // "a%20b" and 100% becomes "100%25"; bytes above 0x7F pass unchanged.
    LineWriter& Str(const std::string& S) {
        static const char* Hex = "0123456789ABCDEF";
        std::string Q = "\"";
        for (unsigned char C : S) {
            if (C <= ' ' || C == '%' || C == '"' || C == 0x7F) {
                Q += '%';
                Q += Hex[C >> 4];
                Q += Hex[C & 15];
            } else {
                Q += static_cast<char>(C);
            }
        }
        return Raw(Q + "\"");
    }
    // Appends the finished record and its newline to Text. A record shows up in Text only here, so
    // one left without EndLine is lost.
    void EndLine() {
        Text += Line + "\n";
        Line.clear();
    }
    // Holds the whole output so far; the encoders seed it with the header line before the first
    // record.
    std::string Text;

private:
    // Puts one space before every token except the first of the line, which matches LineReader's
    // split on single spaces.
    LineWriter& Raw(const std::string& Token) {
        if (!Line.empty())
            Line += ' ';
        Line += Token;
        return *this;
    }
    std::string Line;
};

// Returns the map's keys in ascending order, so records from maps with no fixed iteration order
// come out in the same order every time and a repeated download yields the same bytes.
template <class Map> std::vector<typename Map::key_type> SortedKeys(const Map& M) {
    std::vector<typename Map::key_type> Keys;
    for (const auto& Entry : M)
        Keys.push_back(Entry.first);
    std::sort(Keys.begin(), Keys.end());
    return Keys;
}

// --- Reading -----------------------------------------------------------------

struct Malformed {};

// Hands out the tokens of one record in order. Each typed read takes one token and throws
// Malformed when it is missing or does not parse, and Done rejects any leftover tokens.
class LineReader {
public:
    // Splits on each single space, so two spaces in a row, or a leading or trailing space, leave
    // an empty token that no typed read accepts and no record kind matches. An empty line gives
    // one empty token.
    explicit LineReader(const std::string& Line) {
        std::string Token;
        for (char C : Line) {
            if (C == ' ') {
                Tokens.push_back(Token);
                Token.clear();
            } else {
                Token += C;
            }
        }
        Tokens.push_back(Token);
    }
    std::string Word() { return Next(); }
    // Parses a base-10 integer in [Min, Max]. The first character must be a minus sign or a digit,
    // which refuses the leading blanks and plus sign that strtoll would otherwise accept. errno
    // catches overflow and *End catches trailing text, and the 20-character cap still fits
    // INT64_MIN. For example, "-5" with range 0..1 fails the bound check, and "12x" fails at *End.
    int64_t Int(int64_t Min, int64_t Max) {
        const std::string T = Next();
        if (T.empty() || T.size() > 20)
            throw Malformed{};
        errno = 0;
        char* End = nullptr;
        const long long V = std::strtoll(T.c_str(), &End, 10);
        if (errno || *End || V < Min || V > Max || (T[0] != '-' && !std::isdigit(static_cast<unsigned char>(T[0]))))
            throw Malformed{};
        return V;
    }
    int32_t I32() { return static_cast<int32_t>(Int(INT32_MIN, INT32_MAX)); }
    // UINT32_MAX fits in int64_t, so the full unsigned range is accepted before the narrowing
    // cast.
    uint32_t U32() { return static_cast<uint32_t>(Int(0, UINT32_MAX)); }
    float Float() {
        const uint32_t Bits = U32();
        float V;
        std::memcpy(&V, &Bits, sizeof V);
        return V;
    }
    // Accepts only the tokens 0 and 1.
    bool Flag() { return Int(0, 1) == 1; }
    // Reverses LineWriter::Str: it strips the surrounding quotes and turns each %XX back into its
    // byte. It refuses a raw quote or control byte inside, and a percent sign without two hex
    // digits before the closing quote. For the token "%4" (size 4, I = 1), I + 3 = 4 exceeds 3, so
    // it throws.
    std::string Str() {
        const std::string T = Next();
        if (T.size() < 2 || T.front() != '"' || T.back() != '"')
            throw Malformed{};
        std::string S;
        for (size_t I = 1; I + 1 < T.size(); ++I) {
            const char C = T[I];
            if (C == '"' || static_cast<unsigned char>(C) < ' ')
                throw Malformed{};
            if (C != '%') {
                S += C;
                continue;
            }
            if (I + 3 > T.size() - 1)
                throw Malformed{};
            S += static_cast<char>(HexValue(T[I + 1]) * 16 + HexValue(T[I + 2]));
            I += 2;
        }
        return S;
    }
    void Done() {
        if (Index != Tokens.size())
            throw Malformed{};
    }

private:
    // Accepts only 0-9 and upper-case A-F, the digits LineWriter writes, so lower-case hex is
    // malformed.
    static int HexValue(char C) {
        if (C >= '0' && C <= '9')
            return C - '0';
        if (C >= 'A' && C <= 'F')
            return C - 'A' + 10;
        throw Malformed{};
    }
    std::string Next() {
        if (Index >= Tokens.size())
            throw Malformed{};
        return Tokens[Index++];
    }
    std::vector<std::string> Tokens;
    size_t Index = 0;
};

// Checks that Text is non-empty, has no NUL, ends in a newline and starts with the line Header,
// then returns the lines after the header. Because the last byte is a newline, no partial final
// line is kept. A blank line inside the text becomes an empty record that the parsers reject.
std::vector<std::string> Lines(const std::string& Text, const char* Header) {
    if (Text.find('\0') != std::string::npos || Text.empty() || Text.back() != '\n')
        throw Malformed{};
    std::vector<std::string> Out;
    std::string Line;
    for (char C : Text) {
        if (C == '\n') {
            Out.push_back(Line);
            Line.clear();
        } else {
            Line += C;
        }
    }
    if (Out.empty() || Out.front() != Header)
        throw Malformed{};
    Out.erase(Out.begin());
    return Out;
}

// Reads an integer in 0..Max-1, for enums whose valid values run up to an exclusive maximum.
template <class Enum> Enum EnumBelow(LineReader& R, uint32_t Max) {
    return static_cast<Enum>(R.Int(0, Max - 1));
}

// Reads PRESET ... END blocks, with Open pointing at the preset being filled. Detail lines need an
// open preset, and PIN also needs a CANVAS earlier in the same block. A text that ends with a
// block still open is malformed.
std::vector<Preset> ParsePresets(const std::string& Text) {
    std::vector<Preset> Presets;
    Preset* Open = nullptr;
    for (const std::string& Line : Lines(Text, PresetsHeader)) {
        LineReader R(Line);
        const std::string Kind = R.Word();
        if (Kind == "PRESET") {
            if (Open)
                throw Malformed{};
            Preset P{};
            P.PK = R.I32();
            P.Loop = R.I32();
            P.Link = R.I32();
            P.DissolveInMS = R.I32();
            P.DissolveOutMS = R.I32();
            P.FadeInMS = R.I32();
            P.FadeOutMS = R.I32();
            P.InPosition = R.I32();
            P.OutPosition = R.I32();
            P.Reserved = R.I32();
            P.FreezeAtEnd = R.Flag();
            P.Name = R.Str();
            P.Notes = R.Str();
            P.Color = R.Str();
            // Keys must be positive and unique within the text. Two blocks both keyed 3, or one
            // block keyed 0, make the whole text malformed.
            if (P.PK <= 0 || std::any_of(Presets.begin(), Presets.end(), [&](const Preset& E) { return E.PK == P.PK; }))
                throw Malformed{};
            Presets.push_back(P);
            // This pointer into Presets stays valid because nothing is pushed while a block is
            // open; a second PRESET before END throws first.
            Open = &Presets.back();
        } else if (!Open) {
            throw Malformed{};
        } else if (Kind == "END") {
            Open = nullptr;
        } else if (Kind == "VOLUME") {
            // Count caps the loop at 1 << 20 values, and Done then checks that exactly Count
            // values followed.
            const int64_t Count = R.Int(0, 1 << 20);
            for (int64_t I = 0; I < Count; ++I)
                Open->Volume.push_back(static_cast<uint16_t>(R.Int(0, 65535)));
        } else if (Kind == "TAB") {
            const std::string Key = R.Str();
            TabOrdering T{};
            T.TabID = R.Str();
            T.Index = R.I32();
            // A second TAB, GOTO, COUNTDOWN or SINKOPTION line with a key already seen in this
            // preset is malformed; it does not overwrite the first.
            if (!Open->TabDisplayOrder.emplace(Key, T).second)
                throw Malformed{};
        } else if (Kind == "GOTO" || Kind == "COUNTDOWN") {
            const int32_t Key = R.I32();
            PresetMark M{};
            M.ID = R.I32();
            M.TimeMS = R.I32();
            M.Name = R.Str();
            if (!(Kind == "GOTO" ? Open->Gotos : Open->Countdowns).emplace(Key, M).second)
                throw Malformed{};
        } else if (Kind == "SINKOPTION") {
            // Key is read in its own statement so that it is taken before the value, because the
            // order in which emplace's arguments are evaluated is not fixed.
            const std::string Key = R.Str();
            if (!Open->SinkOptions.emplace(Key, R.Str()).second)
                throw Malformed{};
        } else if (Kind == "CANVAS") {
            CanvasInfo C{};
            C.CanvasCfg.Orientation.Orientation = static_cast<CanvasOrientationEnum>(R.U32());
            C.CanvasCfg.Orientation.CustomCoords.X = R.I32();
            C.CanvasCfg.Orientation.CustomCoords.Y = R.I32();
            C.CanvasCfg.Dimensions.Width = R.I32();
            C.CanvasCfg.Dimensions.Height = R.I32();
            C.CanvasCfg.NumOutputs = R.U32();
            C.SinkTypes = static_cast<SinkType>(R.U32());
            C.Index = R.U32();
            Open->Canvases.push_back(C);
        } else if (Kind == "PIN") {
            if (Open->Canvases.empty())
                throw Malformed{};
            PinnedAsset A{};
            A.FullPath = R.Str();
            A.PinnedCoords.Width = R.I32();
            A.PinnedCoords.Height = R.I32();
            A.PinnedCoords.X = R.I32();
            A.PinnedCoords.Y = R.I32();
            A.PinnedCoords.Z = R.I32();
            A.PinnedCoords.Depth = R.I32();
            A.Hue = R.Float();
            A.Saturation = R.Float();
            A.Brightness = R.Float();
            A.Contrast = R.Float();
            Open->Canvases.back().Assets.push_back(A);
        } else {
            throw Malformed{};
        }
        // Every record must use all of its tokens; one extra token on any line makes the whole
        // text malformed.
        R.Done();
    }
    if (Open)
        throw Malformed{};
    return Presets;
}

// Holds the parsed configuration apart from the unit until both texts have parsed. The optional
// members record whether their line appeared at all.
struct Configuration {
    std::string Nickname;
    std::vector<std::string> WatchPaths;
    std::vector<Asset> Assets;
    std::optional<KonaHardwareState> Kona;
    std::map<uint32_t, std::pair<ResolutionMode, RefreshMode>> BMD;
    std::optional<std::pair<int32_t, int32_t>> Genlock;
};

// NICKNAME must appear exactly once. WATCHPATH and ASSET lines accumulate in order, a later KONA
// line replaces an earlier one, and a later BMD line for the same index replaces that index's
// mode.
Configuration ParseConfiguration(const std::string& Text) {
    Configuration C;
    bool SeenNickname = false;
    for (const std::string& Line : Lines(Text, ConfigHeader)) {
        LineReader R(Line);
        const std::string Kind = R.Word();
        if (Kind == "NICKNAME") {
            if (SeenNickname)
                throw Malformed{};
            SeenNickname = true;
            C.Nickname = R.Str();
        } else if (Kind == "WATCHPATH") {
            C.WatchPaths.push_back(R.Str());
        } else if (Kind == "ASSET") {
            Asset A{};
            A.FullPath = R.Str();
            A.Checksum = R.Str();
            // Asset times and sizes accept the whole int64 range.
            A.LastModified = R.Int(INT64_MIN, INT64_MAX);
            A.TotalSize = R.Int(INT64_MIN, INT64_MAX);
            A.CurrentSize = R.Int(INT64_MIN, INT64_MAX);
            A.Status = EnumBelow<AssetState>(R, TAMSEL_ASSETSTATE_MAX);
            C.Assets.push_back(A);
        } else if (Kind == "KONA") {
            KonaHardwareState K{};
            for (auto& Mode : K.Resolutions)
                Mode = EnumBelow<ResolutionMode>(R, TAMSEL_RES_MAX);
            K.RefreshRate = EnumBelow<RefreshMode>(R, TAMSEL_REFRESH_MAX);
            K.HDRMode = EnumBelow<HDRMode>(R, TAMSEL_HDR_MAX);
            K.EOTFSetting = EnumBelow<EOTFMode>(R, TAMSEL_EOTF_MAX);
            K.AudioConfig = EnumBelow<KonaAudioConfig>(R, 32);
            K.ConstLumin = R.Flag();
            // Each resolution must pass OutputModes::RateFits with the single shared refresh rate;
            // otherwise the text is malformed.
            for (ResolutionMode Mode : K.Resolutions)
                if (!OutputModes::RateFits(Mode, K.RefreshRate))
                    throw Malformed{};
            C.Kona = K;
        } else if (Kind == "BMD") {
            // Output indexes are limited to 0..3.
            const uint32_t Index = static_cast<uint32_t>(R.Int(0, 3));
            const auto Mode = EnumBelow<ResolutionMode>(R, TAMSEL_RES_MAX);
            const auto Rate = EnumBelow<RefreshMode>(R, TAMSEL_REFRESH_MAX);
            if (!OutputModes::RateFits(Mode, Rate))
                throw Malformed{};
            C.BMD[Index] = {Mode, Rate};
        } else if (Kind == "GENLOCK") {
            // H is read before the call so that it is the first of the two values, because the
            // order in which make_pair's arguments are evaluated is not fixed.
            const int32_t H = R.I32();
            C.Genlock = std::make_pair(H, R.I32());
        } else {
            throw Malformed{};
        }
        R.Done();
    }
    if (!SeenNickname)
        throw Malformed{};
    return C;
}

} // namespace

// Writes each preset as a block whose line order matches what ParsePresets accepts. The order is
// PRESET, VOLUME with its count, TAB, sorted GOTO, COUNTDOWN and SINKOPTION lines, then each
// CANVAS followed by its PIN lines, and finally END.
std::string EncodePresets(const std::vector<Preset>& Presets) {
    LineWriter W;
    W.Text = std::string(PresetsHeader) + "\n";
    for (const Preset& P : Presets) {
        W.Word("PRESET").Int(P.PK).Int(P.Loop).Int(P.Link).Int(P.DissolveInMS).Int(P.DissolveOutMS);
        W.Int(P.FadeInMS).Int(P.FadeOutMS).Int(P.InPosition).Int(P.OutPosition).Int(P.Reserved);
        W.Int(P.FreezeAtEnd ? 1 : 0).Str(P.Name).Str(P.Notes).Str(P.Color).EndLine();
        // VOLUME is always written; an empty list gives the line VOLUME 0.
        W.Word("VOLUME").Int(static_cast<int64_t>(P.Volume.size()));
        for (uint16_t V : P.Volume)
            W.Int(V);
        W.EndLine();
        for (const auto& [Key, Tab] : P.TabDisplayOrder)
            W.Word("TAB").Str(Key).Str(Tab.TabID).Int(Tab.Index).EndLine();
        for (int32_t Key : SortedKeys(P.Gotos)) {
            const PresetMark& M = P.Gotos.at(Key);
            W.Word("GOTO").Int(Key).Int(M.ID).Int(M.TimeMS).Str(M.Name).EndLine();
        }
        for (int32_t Key : SortedKeys(P.Countdowns)) {
            const PresetMark& M = P.Countdowns.at(Key);
            W.Word("COUNTDOWN").Int(Key).Int(M.ID).Int(M.TimeMS).Str(M.Name).EndLine();
        }
        for (const std::string& Key : SortedKeys(P.SinkOptions))
            W.Word("SINKOPTION").Str(Key).Str(P.SinkOptions.at(Key)).EndLine();
        for (const CanvasInfo& C : P.Canvases) {
            const auto& Cfg = C.CanvasCfg;
            W.Word("CANVAS").Int(Cfg.Orientation.Orientation).Int(Cfg.Orientation.CustomCoords.X);
            W.Int(Cfg.Orientation.CustomCoords.Y).Int(Cfg.Dimensions.Width).Int(Cfg.Dimensions.Height);
            W.Int(Cfg.NumOutputs).Int(C.SinkTypes).Int(C.Index).EndLine();
            for (const PinnedAsset& A : C.Assets) {
                const Cube& G = A.PinnedCoords;
                W.Word("PIN").Str(A.FullPath).Int(G.Width).Int(G.Height).Int(G.X).Int(G.Y).Int(G.Z).Int(G.Depth);
                W.Float(A.Hue).Float(A.Saturation).Float(A.Brightness).Float(A.Contrast).EndLine();
            }
        }
        W.Word("END").EndLine();
    }
    return W.Text;
}

// Writes NICKNAME first, then paths and assets. A KONA line is written only when the unit has a
// kona sink. Each BMD output gets a line carrying its index, and GENLOCK is always written.
std::string EncodeConfiguration(const Unit& U) {
    LineWriter W;
    W.Text = std::string(ConfigHeader) + "\n";
    W.Word("NICKNAME").Str(U.Nickname).EndLine();
    for (const std::string& Path : U.WatchPaths)
        W.Word("WATCHPATH").Str(Path).EndLine();
    for (const Asset& A : U.AssetList()) {
        W.Word("ASSET").Str(A.FullPath).Str(A.Checksum).Int(A.LastModified).Int(A.TotalSize).Int(A.CurrentSize);
        W.Int(A.Status).EndLine();
    }
    if (U.HasSink("kona")) {
        const KonaHardwareState& K = U.Kona;
        W.Word("KONA");
        for (ResolutionMode Mode : K.Resolutions)
            W.Int(Mode);
        W.Int(K.RefreshRate).Int(K.HDRMode).Int(K.EOTFSetting).Int(K.AudioConfig).Int(K.ConstLumin ? 1 : 0).EndLine();
    }
    for (size_t I = 0; I < U.BMDOutputs.size(); ++I)
        W.Word("BMD").Int(static_cast<int64_t>(I)).Int(U.BMDOutputs[I].first).Int(U.BMDOutputs[I].second).EndLine();
    W.Word("GENLOCK").Int(U.Genlock.HorzValue).Int(U.Genlock.VertValue).EndLine();
    return W.Text;
}

// Parsing both texts before any assignment is what leaves the unit untouched on failure. Presets,
// assets, paths and nickname are then replaced outright, while outputs are merged in.
bool Restore(Unit& U, const std::string& PresetsText, const std::string& ConfigurationText) {
    std::vector<Preset> Presets;
    Configuration C;
    try {
        Presets = ParsePresets(PresetsText);
        C = ParseConfiguration(ConfigurationText);
    } catch (const Malformed&) {
        return false;
    }
    U.ReplacePresets(Presets);
    U.ReplaceAssets(C.Assets);
    U.WatchPaths = C.WatchPaths;
    U.Nickname = C.Nickname;
    // Outputs the unit lacks, and modes its model does not offer, are left out.
    const auto KonaOffered = [&](const KonaHardwareState& K) {
        // Checks all four outputs against the unit's model type; one refused resolution keeps the
        // whole Kona state as it was.
        for (uint32_t Output = 0; Output < 4; ++Output)
            if (!OutputModes::ModelOffers(U.Type, Output, K.Resolutions[Output]))
                return false;
        return true;
    };
    // Kona state applies only when the text had a KONA line, the unit has a kona sink and its
    // model offers all four resolutions.
    if (C.Kona && U.HasSink("kona") && KonaOffered(*C.Kona))
        U.Kona = *C.Kona;
    // Each BMD entry is applied on its own. Out-of-range or refused indexes are skipped while the
    // rest still change.
    for (const auto& [Index, Mode] : C.BMD)
        if (Index < U.BMDOutputs.size() && OutputModes::ModelOffers(U.Type, Index, Mode.first))
            U.BMDOutputs[Index] = Mode;
    if (C.Genlock) {
        U.Genlock.HorzValue = C.Genlock->first;
        U.Genlock.VertValue = C.Genlock->second;
    }
    // One hardware-state event is queued even when no output changed.
    U.QueueState(TAMSEL_STATE_HWSTATE);
    return true;
}

} // namespace Tamsel::Standin::StateCodec
