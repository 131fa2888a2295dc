#pragma once
// The preferences window of the Stream Deck add-on: one row per preference of
// the add-on's preferences object, "Reset" to reload them, "Save" to write
// them back. Lives on the module's GUI thread, which makes it once, hidden.

#include <QSet>
#include <QWidget>

#include <cstdint>
#include <string>

class QCloseEvent;
class QGridLayout;
class QLineEdit;

class PrefsDialog : public QWidget {
    Q_OBJECT

public:
    // Builds the rows from the preferences object; takes the interpreter lock.
    PrefsDialog();

    void AddCheckboxItem(const std::string& Key, const std::string& Label);
    void AddTextItem(const std::string& Key, const std::string& Label);
    void AddColorItem(const std::string& Key, const std::string& Label);

public Q_SLOTS:
    void OnColorChooserWanted(QLineEdit* TextBox);
    // Both take the interpreter lock. A Python error is printed with its
    // traceback and ends the call, except that loading only skips the key
    // that failed. A text box whose value loading cannot show (no str, or
    // one UTF-8 cannot encode) is left empty, and saving leaves that value as
    // it is unless the operator has edited the box since.
    void LoadFromPrefs();
    void SavePrefs();

protected Q_SLOTS:
    // Hides instead of closing, and clears ShowDialog.
    void closeEvent(QCloseEvent* event) override;

private:
    // Takes the next row for Input, names Input after the key, makes the
    // row's label and puts both in the grid; returns the row.
    int BeginRow(QWidget* Input, const std::string& Key, const std::string& Label);

    QGridLayout* Layout;
    uint16_t NextRow = 0;
    // Text boxes whose value the last load could not show.
    QSet<const QLineEdit*> Unshown;
};
