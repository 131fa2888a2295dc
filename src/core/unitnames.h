#pragma once
// Display texts of unit models and roles, shared by the unit chooser and the
// system creator, and the texts of the system creator's unit-list items.

#include "TamselEnums.h"
#include "TamselRecords.h"

#include <QString>

#include <unordered_map>

extern const std::unordered_map<Tamsel::UnitType, QString> UnitNames;
extern const std::unordered_map<Tamsel::UnitRole, QString> RoleNames;

// The table's text; a value newer than the table (a model or role this
// program does not know yet) shows as the invalid value's text.
QString UnitTypeName(Tamsel::UnitType Type);
QString UnitRoleName(Tamsel::UnitRole Role);

// "<IP> - <model>", the text of a unit in the system creator's lists.
QString UnitItemText(const Tamsel::LANTamsel& Unit);
// The item of a chosen unit the network no longer lists: it stays chosen,
// marked so, until the unit is back or the operator chooses another.
QString UnavailableItemText(const Tamsel::LANTamsel& Unit);
// Seven lines on the unit (address, GUID, nickname, model, versions, role).
QString UnitToolTip(const Tamsel::LANTamsel& Unit);
