#pragma once
// The preferences window of the Stream Deck add-on: one row per preference of
// the add-on's preferences object, "Reset" to reload them, "Save" to write
// them back. Lives on the module's GUI thread, which makes it once, hidden.

#include <QHash>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <string>

class QCheckBox;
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
    // that failed. A check box shows the truth of its value; a text box whose
    // value loading cannot show (no str, or one UTF-8 cannot encode) is left
    // empty. Saving writes only the rows the operator has edited since they
    // were loaded (or saved): the others keep the object's values as they are.
    void LoadFromPrefs();
    void SavePrefs();

protected Q_SLOTS:
    // Hides instead of closing, and clears ShowDialog.
    void closeEvent(QCloseEvent* event) override;

private:
    // Takes the next row for Input, names Input after the key, makes the
    // row's label and puts both in the grid; returns the row.
    int BeginRow(QWidget* Input, const std::string& Key, const std::string& Label);
    // Puts a value into an input and notes what the input then shows.
    void Show(QLineEdit* TextBox, const QString& Text);
    void Show(QCheckBox* CheckBox, bool Checked);
    // What an input shows: a text box's text, a check box's truth.
    static QVariant Showing(const QWidget* Input);
    // Whether the operator changed what Input showed when it was made, last
    // loaded or saved.
    bool Edited(const QWidget* Input) const;

    QGridLayout* Layout;
    uint16_t NextRow = 0;
    // What each input showed when it was made, last loaded or saved.
    QHash<const QWidget*, QVariant> Shown;
};
