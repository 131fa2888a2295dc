/*
 * Turns unit models and roles into fixed display texts, and builds a unit's one-line list item and
 * its multi-line tool tip from a LANTamsel record. Texts that come from the unit (IP, GUID,
 * nickname, versions) go through DisplayText's FromUnit and OneLine before they are joined, and
 * model and role names come from the two tables below.
 */
#include "core/unitnames.h"

#include "core/displaytext.h"

#include <QStringList>

const std::unordered_map<Tamsel::UnitType, QString> UnitNames = {
    {Tamsel::TAMSEL_UTYPE_INVALID, "<INVALID>"},
    {Tamsel::TAMSEL_UTYPE_SERVER_PENTO, "Server Pento"},
    {Tamsel::TAMSEL_UTYPE_SERVER_TORVA, "Server Torva"},
    {Tamsel::TAMSEL_UTYPE_SERVER_MIRAN, "Server Miran"},
    {Tamsel::TAMSEL_UTYPE_ZIREL, "Zirel"},
};

const std::unordered_map<Tamsel::UnitRole, QString> RoleNames = {
    {Tamsel::TAMSEL_ROLE_INVALID, "<INVALID>"},
    {Tamsel::TAMSEL_ROLE_SINGLE, "Single"},
    {Tamsel::TAMSEL_ROLE_PRIMARY, "Primary"},
    {Tamsel::TAMSEL_ROLE_MIRROR, "Mirror"},
};

namespace {

// A text of the unit's on one line of an item or of the tool tip.
QString LineOf(const std::string& Bytes) {
    return DisplayText::OneLine(DisplayText::FromUnit(Bytes));
}

template <typename Key> QString DisplayName(const std::unordered_map<Key, QString>& Names, Key Value) {
    const auto It = Names.find(Value);
    // A value missing from the table takes the text stored under the enumerator with value 0, and
    // at() throws std::out_of_range if the table has no such entry.
    return It != Names.end() ? It->second : Names.at(Key(0));
}

} // namespace

QString UnitTypeName(Tamsel::UnitType Type) {
    return DisplayName(UnitNames, Type);
}

QString UnitRoleName(Tamsel::UnitRole Role) {
    return DisplayName(RoleNames, Role);
}

QString UnitItemText(const Tamsel::LANTamsel& Unit) {
    // For example, "<IP> - Server Torva".
    return LineOf(Unit.IP) + " - " + UnitTypeName(Unit.Type);
}

QString UnavailableItemText(const Tamsel::LANTamsel& Unit) {
    return UnitItemText(Unit) + " (unavailable)";
}

QString UnitToolTip(const Tamsel::LANTamsel& Unit) {
    // A nickname that is empty or only repeats the GUID is shown as "None".
    const bool Unnamed = Unit.Nickname.empty() || Unit.Nickname == Unit.GUID;
    // The lines are joined with '\n', with no newline after the last line.
    return QStringList{"IP: " + LineOf(Unit.IP),
                       "GUID: " + LineOf(Unit.GUID),
                       "Nickname: " + (Unnamed ? QString("None") : LineOf(Unit.Nickname)),
                       "Type: " + UnitTypeName(Unit.Type),
                       "Version: " + LineOf(Unit.CommunicatorVersion),
                       "API: v" + LineOf(Unit.APIVersion),
                       "Current role: " + UnitRoleName(Unit.CurrentRole)}
        .join('\n');
}
