#pragma once
// Texts that come from a unit (nicknames, preset names, tab keys) shown as
// given, whatever they hold: decoded from the unit's bytes, and escaped for
// the places where Qt would read markup or keyboard mnemonics in them.

#include <QString>

#include <string>

namespace DisplayText {

// The unit's bytes as UTF-8 when they are valid UTF-8, else as Latin-1 (a
// text in Latin-1 is hardly ever valid UTF-8 as well).
QString FromUnit(const std::string& Bytes);

// Plain text to put into rich text (a label showing rich text): "<", ">",
// "&" and quotes show as themselves.
QString InRichText(const QString& Plain);

// Plain text for a place that reads "&" as a keyboard mnemonic (tab titles,
// button texts): every "&" shows as itself.
QString InMnemonicText(const QString& Plain);

// Plain on one line, for the places that show a text on one line (tab titles,
// labels, list items): each run of line breaks (line feed, carriage return,
// vertical tab, form feed, next line, line and paragraph separators) shows as
// one blank.
QString OneLine(const QString& Plain);

// A tool tip showing Plain as given: Qt reads a tool tip that looks like
// markup as rich text, so it is always made rich text, escaped.
QString AsToolTip(const QString& Plain);

} // namespace DisplayText
