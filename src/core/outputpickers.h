#pragma once
// What the system creator's output pickers offer: the modes each model runs on
// each of its four outputs, the refresh rates a set of output modes has in
// common, and the texts of the HDR modes and transfer functions.

#include "TamselEnums.h"

#include <QString>

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The ordered map from value to key; of keys sharing a value the first wins.
template <typename Key, typename Value> std::map<Value, Key> RebuildMapBackwards(const std::map<Key, Value>& Source) {
    std::map<Value, Key> Reverse;
    for (const auto& [K, V] : Source)
        Reverse.emplace(V, K);
    return Reverse;
}

extern const std::map<Tamsel::HDRMode, QString> HDRToName;
extern const std::map<QString, Tamsel::HDRMode> NameToHDR;
extern const std::map<Tamsel::EOTFMode, QString> EOTFToName;
extern const std::map<QString, Tamsel::EOTFMode> NameToEOTF;

// Rate range of each mode; a mode without a maximum runs up to 60.
extern const std::unordered_map<Tamsel::ResolutionMode, Tamsel::RefreshMode> MinimumRefresh;
extern const std::unordered_map<Tamsel::ResolutionMode, Tamsel::RefreshMode> MaximumRefresh;
extern const std::unordered_set<Tamsel::ResolutionMode> UHDResolutions;

// The modes offered on output Output (0 to 3) of a unit of that model, in
// increasing order: no UHD mode on a Pento, nor on outputs 1 and 2 of a
// Torva; every mode on other models, known or not.
std::vector<Tamsel::ResolutionMode> OfferedModes(Tamsel::UnitType Type, int Output);
// The rates every one of the modes runs at, in increasing order; invalid
// modes (0) are skipped, and modes without a common rate give none.
std::vector<Tamsel::RefreshMode> CommonRefreshRates(const std::vector<Tamsel::ResolutionMode>& Modes);

// The client library's display text of a mode or rate, empty when it has none.
QString ResolutionText(Tamsel::ResolutionMode Mode);
QString RefreshText(Tamsel::RefreshMode Rate);
// And back: 0 for a text the library does not know.
Tamsel::ResolutionMode ResolutionOf(const QString& Text);
Tamsel::RefreshMode RefreshOf(const QString& Text);
