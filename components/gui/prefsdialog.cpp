#include "prefsdialog.h"

#include "moduledata.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QColorDialog>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <pybind11/pybind11.h>

#include <exception>
#include <unordered_map>

namespace py = pybind11;

namespace {

// Row labels of the add-on's known preferences; any other key is its own label.
const std::unordered_map<std::string, std::string> KeyDescriptions = {
    {"ShowTimeCodes", "Show timecodes"},
    {"FollowTamselControl", "Follow Tamsel Control"},
    {"ShowPagePosition", "Show page position"},
    {"ShowNumberTags", "Show number tags"},
    {"ShowStatusIcons", "Show status icons"},
    {"TamselIP", "Tamsel IP"},
    {"IdleKeyText", "Idle preset color"},
    {"SelectedKeyText", "Selected preset color"},
    {"PausedTCColor", "Paused timecode color"},
    {"PlayingTCColor", "Playing timecode color"},
    {"SelectedTCColor", "Selection timecode color"},
    {"IdleNumberTagColor", "Idle number tag color"},
    {"PlayingNumberTagColor", "Playing number tag color"},
};

std::string LabelOf(const std::string& Key) {
    const auto found = KeyDescriptions.find(Key);
    return found == KeyDescriptions.end() ? Key : found->second;
}

// Runs Body with the interpreter lock held. The preferences object is the
// add-on's own Python code and may raise anything: an error ends Body only,
// and goes with its traceback to the interpreter's unraisable hook (standard
// error by default), so the window stays usable.
template <class Body> void ReportingErrors(const char* Where, Body&& Run) {
    try {
        Run();
    } catch (py::error_already_set& error) {
        error.discard_as_unraisable(Where);
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
        PyErr_WriteUnraisable(py::str(Where).ptr());
    }
}

// Runs Body(Prefs) under the interpreter lock, reporting its errors.
template <class Body> void WithPrefs(const char* Where, Body&& Run) {
    py::gil_scoped_acquire locked;
    ReportingErrors(Where, [&] { Run(Kelvane::Prefs()); });
}

// The key of each preference, in the order the object yields them.
template <class EachKey> void ForEachKey(const py::object& Prefs, EachKey&& Each) {
    for (py::handle key : Prefs) {
        Each(py::reinterpret_borrow<py::object>(key), Kelvane::Utf8Text(key, "a preference key"));
    }
}

} // namespace

PrefsDialog::PrefsDialog() : QWidget(nullptr), Layout(new QGridLayout(this)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setLayout(Layout);
    setWindowTitle("Tamsel StreamDeck Preferences");
    setWindowIcon(QIcon(":logo.png"));

    WithPrefs("PrefsDialog::PrefsDialog", [this](const py::object& Prefs) {
        ForEachKey(Prefs, [&](const py::object& Key, const std::string& Name) {
            const py::object value = Prefs[Key];
            if (PyBool_Check(value.ptr())) {
                AddCheckboxItem(Name, LabelOf(Name));
            } else if (PyUnicode_Check(value.ptr())) {
                const std::string fallback =
                    Kelvane::Utf8Text(Prefs.attr("DefaultValues")[Key], "the default of a text preference");
                if (!fallback.empty() && fallback[0] == '#') {
                    AddColorItem(Name, LabelOf(Name));
                } else {
                    AddTextItem(Name, LabelOf(Name));
                }
            }
        });
    });

    // Created after the rows, so the focus moves through them, then to Save and Reset.
    auto* save = new QPushButton("Save", this);
    auto* reset = new QPushButton("Reset", this);
    connect(save, &QPushButton::clicked, this, &PrefsDialog::SavePrefs);
    connect(reset, &QPushButton::clicked, this, &PrefsDialog::LoadFromPrefs);
    Layout->setRowStretch(NextRow++, 1);
    Layout->addWidget(reset, NextRow, 0, Qt::AlignLeft | Qt::AlignBottom);
    Layout->addWidget(save, NextRow, 2, Qt::AlignRight | Qt::AlignBottom);

    resize(384, height());
}

int PrefsDialog::BeginRow(QWidget* Input, const std::string& Key, const std::string& Label) {
    const int row = NextRow++;
    Input->setObjectName(QString::fromUtf8(Key.c_str()));
    Shown[Input] = Showing(Input); // empty until a load fills it
    auto* label = new QLabel(QString::fromUtf8(Label.c_str()), this);
    Layout->addWidget(label, row, 0);
    Layout->addWidget(Input, row, 1);
    return row;
}

void PrefsDialog::AddCheckboxItem(const std::string& Key, const std::string& Label) {
    BeginRow(new QCheckBox(this), Key, Label);
}

void PrefsDialog::AddTextItem(const std::string& Key, const std::string& Label) {
    BeginRow(new QLineEdit(this), Key, Label);
}

void PrefsDialog::AddColorItem(const std::string& Key, const std::string& Label) {
    auto* textBox = new QLineEdit(this);
    const int textBoxHeight = textBox->height(); // before any layout: the toolkit's default
    const int row = BeginRow(textBox, Key, Label);
    auto* choose = new QPushButton("Choose", this);
    choose->setMaximumHeight(textBoxHeight);
    connect(choose, &QPushButton::clicked, this, [this, textBox] { OnColorChooserWanted(textBox); });
    Layout->addWidget(choose, row, 2);
}

void PrefsDialog::Show(QLineEdit* TextBox, const QString& Text) {
    TextBox->setText(Text);
    Shown[TextBox] = TextBox->text(); // as the box holds it (it may cut a long text)
}

void PrefsDialog::Show(QCheckBox* CheckBox, bool Checked) {
    CheckBox->setChecked(Checked);
    Shown[CheckBox] = Checked;
}

QVariant PrefsDialog::Showing(const QWidget* Input) {
    if (const auto* textBox = qobject_cast<const QLineEdit*>(Input)) {
        return textBox->text();
    }
    if (const auto* checkBox = qobject_cast<const QCheckBox*>(Input)) {
        return checkBox->checkState() != Qt::Unchecked;
    }
    return {};
}

bool PrefsDialog::Edited(const QWidget* Input) const {
    const QVariant now = Showing(Input);
    return now.isValid() && now != Shown.value(Input);
}

void PrefsDialog::LoadFromPrefs() {
    static const char* const where = "PrefsDialog::LoadFromPrefs";
    WithPrefs(where, [this](const py::object& Prefs) {
        for (py::handle key : Prefs) {
            // A key that fails is skipped alone: the rows after it still show
            // the object's values, not older ones.
            ReportingErrors(where, [&] {
                const std::string name = Kelvane::Utf8Text(key, "a preference key");
                QWidget* input = findChild<QWidget*>(QString::fromStdString(name));
                // Emptied first: an input whose value cannot be shown stays empty.
                if (auto* textBox = qobject_cast<QLineEdit*>(input)) {
                    Show(textBox, QString());
                    Show(textBox, QString::fromStdString(Kelvane::Utf8Text(Prefs[key], "a text preference")));
                } else if (auto* checkBox = qobject_cast<QCheckBox*>(input)) {
                    Show(checkBox, false);
                    Show(checkBox, static_cast<bool>(py::bool_(py::object(Prefs[key]))));
                }
            });
        }
    });
}

void PrefsDialog::SavePrefs() {
    WithPrefs("PrefsDialog::SavePrefs", [this](const py::object& Prefs) {
        // Only keys the object already has are assigned, so its size stays
        // the same while it is being iterated.
        ForEachKey(Prefs, [&](const py::object& Key, const std::string& Name) {
            // A row the operator did not edit keeps the object's value: its
            // type, and what the input could not hold or show.
            QWidget* input = findChild<QWidget*>(QString::fromStdString(Name));
            if (input == nullptr || !Edited(input)) {
                return;
            }
            if (auto* textBox = qobject_cast<QLineEdit*>(input)) {
                const QByteArray text = textBox->text().toUtf8();
                Prefs[Key] = py::str(text.constData(), static_cast<size_t>(text.size()));
            } else if (auto* checkBox = qobject_cast<QCheckBox*>(input)) {
                Prefs[Key] = py::bool_(checkBox->checkState() != Qt::Unchecked);
            }
            Shown[input] = Showing(input);
        });
        Prefs.attr("Save")();
    });
}

void PrefsDialog::OnColorChooserWanted(QLineEdit* TextBox) {
    auto* chooser = new QColorDialog(this);
    // Each chooser goes when it closes. It must not count as the application's
    // last window: closing it while this window is hidden would end the GUI
    // thread's event loop, and the window with it.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setAttribute(Qt::WA_QuitOnClose, false);
    QColor start;
    start.setNamedColor(TextBox->text());
    if (start.isValid()) { // else the chooser keeps its own starting colour, not black
        chooser->setCurrentColor(start);
    }
    chooser->show();
    chooser->open();
    connect(chooser, &QColorDialog::colorSelected, TextBox,
            [TextBox](const QColor& Chosen) { TextBox->setText(Chosen.name()); });
}

void PrefsDialog::closeEvent(QCloseEvent* event) {
    hide();
    Kelvane::ShowDialog.exchange(false);
    event->ignore();
}
