// The Kelvane module inside an embedded interpreter, as the Stream Deck add-on
// uses it, with its window driven on the module's GUI thread. The module keeps
// one GUI thread per process: ctest runs each test in a process of its own.

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;
using testing::HasSubstr;

namespace {
std::atomic<bool> WatchedPrefsReleased{false};
}

PYBIND11_EMBEDDED_MODULE(kelvanetest, m) {
    m.def("released", [] { WatchedPrefsReleased = true; });
}

namespace {

// A preferences object as the add-on keeps one: keys in insertion order,
// defaults, a Save that records what it saved, and assignments that can be
// made to fail.
const char* PrefsClass = R"(
import kelvanetest

class Prefs:
    def __init__(self, values, defaults):
        self.values = dict(values)
        self.DefaultValues = dict(defaults)
        self.saves = []
        self.refused = set()

    def __iter__(self):
        return iter(list(self.values))

    def __getitem__(self, key):
        return self.values[key]

    def __setitem__(self, key, value):
        if key in self.refused:
            raise ValueError("refused " + key)
        self.values[key] = value

    def Save(self):
        self.saves.append(dict(self.values))

class Watched(Prefs):
    def __del__(self):
        kelvanetest.released()
)";

// Every kind of row, a key without a label of its own, and values that get none.
const char* StandardPrefs = R"(Prefs(
    {"ShowTimeCodes": True, "TamselIP": "10.0.0.7", "IdleKeyText": "#FF8800", "Count": 3, "Missing": None,
     "Zoë & co": "x", "ShowNumberTags": False, "HashText": "#abc"},
    {"ShowTimeCodes": True, "TamselIP": "", "IdleKeyText": "#FF8800", "Zoë & co": "red",
     "ShowNumberTags": False, "HashText": ""}))";

// GUI-thread helpers: call them only from code run by OnGui.
QWidget* Window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("PrefsDialog")) {
            return widget;
        }
    }
    return nullptr;
}

template <class Widget = QWidget> Widget* Input(const char* Key) {
    return Window()->findChild<Widget*>(QString::fromUtf8(Key), Qt::FindDirectChildrenOnly);
}

QPushButton* Button(const QString& Text) {
    for (auto* button : Window()->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (button->text() == Text) {
            return button;
        }
    }
    return nullptr;
}

QGridLayout* Grid() {
    return qobject_cast<QGridLayout*>(Window()->layout());
}

struct Place {
    int Row = -1;
    int Column = -1;
    Qt::Alignment Alignment;
};

Place PlaceOf(QWidget* Widget) {
    const int index = Grid()->indexOf(Widget);
    Place place;
    int rowSpan = 0;
    int columnSpan = 0;
    if (index >= 0) {
        Grid()->getItemPosition(index, &place.Row, &place.Column, &rowSpan, &columnSpan);
        place.Alignment = Grid()->itemAt(index)->alignment();
    }
    return place;
}

QString LabelOfRow(int Row) {
    QLayoutItem* item = Grid()->itemAtPosition(Row, 0);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString("(no label)");
}

// Each widget that takes the focus by Tab, from the window's first on: inputs
// by object name, buttons by text.
QStringList FocusOrder() {
    QStringList order;
    QWidget* window = Window();
    for (QWidget* widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            auto* button = qobject_cast<QPushButton*>(widget);
            order << (button ? button->text() : widget->objectName());
        }
    }
    return order;
}

class KelvaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool processUsed = false;
        if (processUsed) {
            GTEST_SKIP() << "needs a process of its own (run it alone, as ctest does)";
        }
        processUsed = true;
        Interpreter.emplace();
        Globals = py::globals();
        py::exec(PrefsClass, Globals);
        Kelvane = py::module_::import("Kelvane");
    }

    void TearDown() override {
        if (Interpreter) {
            EndInterpreter();
        }
    }

    // Ends the interpreter as a process exit does; the module's exit handler
    // must end the GUI thread, which deletes its application.
    void EndInterpreter() {
        Kelvane.release().dec_ref();
        Globals.release().dec_ref();
        Interpreter.reset();
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }

    void Exec(const std::string& Code) { py::exec(Code, Globals); }
    bool Check(const std::string& Expression) { return py::eval(Expression, Globals).cast<bool>(); }

    // Makes the object of PrefsExpression the module's preferences as "p".
    // The GUI thread builds the window once this thread lets go of the lock.
    void StartWith(const std::string& PrefsExpression) {
        Exec("p = " + PrefsExpression);
        ASSERT_TRUE(Kelvane.attr("Init")(Globals["p"]).cast<bool>());
    }

    // StartWith, then waits until the window is built and filled.
    void InitWith(const std::string& PrefsExpression) {
        StartWith(PrefsExpression);
        OnGui([] {}); // runs once the GUI thread's event loop does
    }

    bool Toggle() { return Kelvane.attr("Toggle")().cast<bool>(); }

    // Runs Body on the GUI thread and waits for it. The interpreter lock is
    // released meanwhile: the GUI thread takes it to read the preferences.
    template <class Body> void OnGui(Body&& Run) {
        py::gil_scoped_release unlocked;
        RunOnGui(std::forward<Body>(Run));
    }

    // Waits, the lock released, until Condition holds on the GUI thread.
    bool WaitOnGui(const std::function<bool()>& Condition) {
        py::gil_scoped_release unlocked;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            bool holds = false;
            if (QCoreApplication::instance() == nullptr) {
                return false; // the GUI thread has ended
            }
            RunOnGui([&] { holds = Condition(); });
            if (holds) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void ShowWindow() {
        ASSERT_TRUE(Toggle());
        ASSERT_TRUE(WaitOnGui([] { return Window()->isVisible(); }));
    }

    void HideWindow() {
        ASSERT_FALSE(Toggle());
        ASSERT_TRUE(WaitOnGui([] { return !Window()->isVisible(); }));
    }

    std::optional<py::scoped_interpreter> Interpreter;
    py::object Globals; // of __main__
    py::module_ Kelvane;

private:
    template <class Body> static void RunOnGui(Body&& Run) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Body>(Run), Qt::BlockingQueuedConnection);
    }
};

TEST_F(KelvaneTest, OneRowPerPreferenceInTheObjectsOrder) {
    InitWith(StandardPrefs);
    EXPECT_NE(QCoreApplication::instance(), nullptr); // Init returns once the application exists

    struct Row {
        const char* Key;
        const char* Kind;
        const char* Label;
    };
    const std::vector<Row> rows = {
        {"ShowTimeCodes", "QCheckBox", "Show timecodes"},    {"TamselIP", "QLineEdit", "Tamsel IP"},
        {"IdleKeyText", "QLineEdit", "Idle preset color"},   {"Zoë & co", "QLineEdit", "Zoë & co"},
        {"ShowNumberTags", "QCheckBox", "Show number tags"}, {"HashText", "QLineEdit", "HashText"},
    };
    OnGui([&] {
        ASSERT_NE(Window(), nullptr);
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            SCOPED_TRACE(rows[row].Key);
            QWidget* input = Input(rows[row].Key);
            ASSERT_NE(input, nullptr);
            EXPECT_STREQ(input->metaObject()->className(), rows[row].Kind);
            const Place place = PlaceOf(input);
            EXPECT_EQ(place.Row, row);
            EXPECT_EQ(place.Column, 1);
            EXPECT_EQ(place.Alignment, Qt::Alignment());
            EXPECT_EQ(LabelOfRow(row), QString::fromUtf8(rows[row].Label));
            EXPECT_EQ(Grid()->rowStretch(row), 0);
        }
        EXPECT_EQ(Input("Count"), nullptr);
        EXPECT_EQ(Input("Missing"), nullptr);

        // Only the row whose default begins with "#" is a colour row.
        QPushButton* choose = Button("Choose");
        ASSERT_NE(choose, nullptr);
        EXPECT_EQ(PlaceOf(choose).Row, 2);
        EXPECT_EQ(PlaceOf(choose).Column, 2);
        EXPECT_EQ(choose->maximumHeight(), 30);
        EXPECT_EQ(Window()->findChildren<QPushButton*>().size(), 3);

        EXPECT_EQ(Grid()->rowStretch(6), 1);
        EXPECT_EQ(Grid()->rowCount(), 8);
        const Place reset = PlaceOf(Button("Reset"));
        const Place save = PlaceOf(Button("Save"));
        EXPECT_EQ(std::make_pair(reset.Row, reset.Column), std::make_pair(7, 0));
        EXPECT_EQ(reset.Alignment, Qt::AlignLeft | Qt::AlignBottom);
        EXPECT_EQ(std::make_pair(save.Row, save.Column), std::make_pair(7, 2));
        EXPECT_EQ(save.Alignment, Qt::AlignRight | Qt::AlignBottom);

        EXPECT_EQ(FocusOrder(),
                  QStringList({"ShowTimeCodes", "TamselIP", "IdleKeyText", "Choose", QString::fromUtf8("Zoë & co"),
                               "ShowNumberTags", "HashText", "Save", "Reset"}));

        // Filled from the object at once, and still hidden.
        EXPECT_TRUE(Input<QCheckBox>("ShowTimeCodes")->isChecked());
        EXPECT_FALSE(Input<QCheckBox>("ShowNumberTags")->isChecked());
        EXPECT_EQ(Input<QLineEdit>("TamselIP")->text(), "10.0.0.7");
        EXPECT_EQ(Input<QLineEdit>("IdleKeyText")->text(), "#FF8800");
        EXPECT_EQ(Input<QLineEdit>("HashText")->text(), "#abc");
        EXPECT_FALSE(Window()->isVisible());

        EXPECT_EQ(Window()->windowTitle(), "Tamsel StreamDeck Preferences");
        EXPECT_FALSE(Window()->windowIcon().isNull());
        EXPECT_EQ(Window()->width(), 384);
        EXPECT_EQ(QCoreApplication::arguments(), QStringList({"TamselStreamDeck"}));
        EXPECT_EQ(QApplication::font().pointSize(), 10);
        EXPECT_FALSE(qApp->styleSheet().isEmpty());
    });
}

TEST_F(KelvaneTest, ObjectWithoutPreferencesGivesOnlyTheButtonRow) {
    InitWith("Prefs({}, {})");
    OnGui([&] {
        EXPECT_EQ(Grid()->rowStretch(0), 1);
        EXPECT_EQ(PlaceOf(Button("Reset")).Row, 1);
        EXPECT_EQ(PlaceOf(Button("Save")).Row, 1);
        EXPECT_EQ(Grid()->count(), 2);
        Button("Save")->click();
    });
    EXPECT_TRUE(Check("p.saves == [{}]"));
}

TEST_F(KelvaneTest, SaveWritesWhatTheInputsHoldAndAFlagShowsItsTruth) {
    InitWith(StandardPrefs);
    // Reset reads the object's current values, not its defaults; a flag of 1 is on.
    Exec("p.values['ShowTimeCodes'] = 1\np.values['TamselIP'] = 'from the add-on'");
    OnGui([&] {
        Button("Reset")->click();
        EXPECT_TRUE(Input<QCheckBox>("ShowTimeCodes")->isChecked());
        EXPECT_EQ(Input<QLineEdit>("TamselIP")->text(), "from the add-on");
        Input<QLineEdit>("HashText")->setText("1234");
        Input<QCheckBox>("ShowNumberTags")->setChecked(true);
        Button("Save")->click();
    });
    // Types follow the edited inputs; values without a row, or of rows not
    // edited, stay as they were.
    EXPECT_TRUE(Check("p.values == {'ShowTimeCodes': 1, 'TamselIP': 'from the add-on', 'IdleKeyText': '#FF8800',"
                      " 'Count': 3, 'Missing': None, 'Zoë & co': 'x', 'ShowNumberTags': True, 'HashText': '1234'}"));
    EXPECT_TRUE(Check("type(p.values['ShowTimeCodes']) is int and type(p.values['ShowNumberTags']) is bool"));
    EXPECT_TRUE(Check("p.saves == [p.values]"));
}

// Only the rows the operator edited are written: every other value goes back
// as the object holds it (the same object), whatever its input could show of
// it, and an edit is written once.
TEST_F(KelvaneTest, SaveKeepsWhatNobodyEditedAsTheObjectHoldsIt) {
    InitWith(R"(Prefs({"ShowTimeCodes": True, "ShowNumberTags": False, "TamselIP": "", "HashText": "", "Other": ""},
                      {"TamselIP": "", "HashText": "", "Other": ""}))");
    Exec("class Text(str): pass\n"
         "held = {'ShowTimeCodes': 1, 'ShowNumberTags': 0, 'TamselIP': 'ab\\x00cd', 'HashText': 'x' * 40000,"
         " 'Other': Text('sub')}\n"
         "p.values.update(held)");
    OnGui([&] {
        Button("Reset")->click();
        EXPECT_TRUE(Input<QCheckBox>("ShowTimeCodes")->isChecked());
        EXPECT_FALSE(Input<QCheckBox>("ShowNumberTags")->isChecked());
        EXPECT_EQ(Input<QLineEdit>("TamselIP")->text(), QString::fromUtf8("ab\0cd", 5));
        EXPECT_EQ(Input<QLineEdit>("HashText")->text().size(), 32767); // as much as a text box holds
        // Changed and changed back is no edit.
        Input<QCheckBox>("ShowNumberTags")->click();
        Input<QCheckBox>("ShowNumberTags")->click();
        Button("Save")->click();
    });
    for (const std::string key : {"ShowTimeCodes", "ShowNumberTags", "TamselIP", "HashText", "Other"}) {
        EXPECT_TRUE(Check("p.values['" + key + "'] is held['" + key + "']")) << key;
    }
    EXPECT_TRUE(Check("p.saves == [p.values]"));

    OnGui([&] {
        Input<QCheckBox>("ShowTimeCodes")->click();
        QTest::keyClick(Input<QLineEdit>("TamselIP"), Qt::Key_End);
        QTest::keyClicks(Input<QLineEdit>("TamselIP"), "e");
        QTest::keyClicks(Input<QLineEdit>("Other"), "!");
        Button("Save")->click();
    });
    EXPECT_TRUE(Check("p.values['ShowTimeCodes'] is False and p.values['TamselIP'] == 'ab\\x00cde'"
                      " and type(p.values['Other']) is str and p.values['Other'] == 'sub!'"));
    EXPECT_TRUE(
        Check("p.values['ShowNumberTags'] is held['ShowNumberTags'] and p.values['HashText'] is held['HashText']"));

    // Saved, the edits are no longer pending: the add-on's later changes stay.
    Exec("p.values.update(ShowTimeCodes=True, Other='from the add-on')");
    OnGui([&] { Button("Save")->click(); });
    EXPECT_TRUE(Check("p.values['ShowTimeCodes'] is True and p.values['Other'] == 'from the add-on'"));
}

// Rows no load has filled (the object failed to give its keys when the window
// was first filled) show nothing of the object: Save leaves their values as
// the object holds them until the operator edits the rows.
TEST_F(KelvaneTest, SaveKeepsTheValuesOfRowsNoLoadFilled) {
    testing::internal::CaptureStderr(); // the failed load prints its error
    Exec("class KeysOnce(Prefs):\n"
         "    given = 0\n"
         "    def __iter__(self):\n"
         "        KeysOnce.given += 1\n"
         "        if KeysOnce.given == 2:  # to the first load, after the rows were built\n"
         "            raise RuntimeError('no keys now')\n"
         "        return super().__iter__()\n");
    InitWith(R"(KeysOnce({"ShowTimeCodes": True, "TamselIP": "10.0.0.7"}, {"TamselIP": ""}))");
    OnGui([&] {
        EXPECT_FALSE(Input<QCheckBox>("ShowTimeCodes")->isChecked());
        EXPECT_EQ(Input<QLineEdit>("TamselIP")->text(), "");
        Button("Save")->click();
    });
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("RuntimeError: no keys now"));
    EXPECT_TRUE(Check("p.saves == [p.values] and p.values == {'ShowTimeCodes': True, 'TamselIP': '10.0.0.7'}"));

    OnGui([&] {
        QTest::keyClicks(Input<QLineEdit>("TamselIP"), "10.0.0.8");
        Button("Save")->click();
    });
    EXPECT_TRUE(Check("p.values == {'ShowTimeCodes': True, 'TamselIP': '10.0.0.8'}"));
}

TEST_F(KelvaneTest, ChooserWritesTheConfirmedColourIntoItsRowOnly) {
    InitWith(StandardPrefs);
    ShowWindow();
    OnGui([&] {
        Button("Choose")->click();
        Button("Choose")->click();
        const auto choosers = Window()->findChildren<QColorDialog*>();
        ASSERT_EQ(choosers.size(), 2);
        EXPECT_TRUE(choosers[0]->isVisible());
        EXPECT_EQ(choosers[0]->currentColor(), QColor(0xff, 0x88, 0x00));
        choosers[0]->setCurrentColor(Qt::red);
        choosers[0]->accept();
        EXPECT_EQ(Input<QLineEdit>("IdleKeyText")->text(), "#ff0000");
        choosers[1]->setCurrentColor(QColor(0x12, 0xab, 0xcd, 0x40));
        choosers[1]->accept();
        EXPECT_EQ(Input<QLineEdit>("IdleKeyText")->text(), "#12abcd");

        Button("Choose")->click();
        QColorDialog* cancelled = Window()->findChildren<QColorDialog*>().last();
        EXPECT_EQ(cancelled->currentColor(), QColor(0x12, 0xab, 0xcd));
        cancelled->setCurrentColor(Qt::green);
        cancelled->reject();
        EXPECT_EQ(Input<QLineEdit>("IdleKeyText")->text(), "#12abcd");
        EXPECT_EQ(Input<QLineEdit>("TamselIP")->text(), "10.0.0.7");
    });
    // Nothing reaches the object before Save.
    EXPECT_TRUE(Check("p.values['IdleKeyText'] == '#FF8800' and p.saves == []"));
}

TEST_F(KelvaneTest, ChooserStartsFromItsOwnColourWhenTheTextIsNoColour) {
    InitWith(StandardPrefs);
    ShowWindow();
    OnGui([&] {
        const QString ownStart = QColorDialog().currentColor().name(QColor::HexArgb);
        for (const char* text : {"", "not a colour", "#12345"}) {
            SCOPED_TRACE(text);
            Input<QLineEdit>("IdleKeyText")->setText(text);
            Button("Choose")->click();
            QColorDialog* chooser = Window()->findChildren<QColorDialog*>().last();
            EXPECT_EQ(chooser->currentColor().name(QColor::HexArgb), ownStart);
            chooser->reject();
            EXPECT_EQ(Input<QLineEdit>("IdleKeyText")->text(), text);
        }
    });
}

TEST_F(KelvaneTest, ChooserClosedWhileTheWindowIsHiddenLeavesTheWindowWorking) {
    InitWith(StandardPrefs);
    ShowWindow();
    OnGui([&] { Button("Choose")->click(); });
    HideWindow();
    OnGui([&] {
        const auto choosers = Window()->findChildren<QColorDialog*>();
        ASSERT_EQ(choosers.size(), 1);
        choosers[0]->setCurrentColor(Qt::red);
        choosers[0]->accept();
    });
    ShowWindow();
    // Shown again, the window dropped the unsaved choice.
    OnGui([&] { EXPECT_EQ(Input<QLineEdit>("IdleKeyText")->text(), "#FF8800"); });
}

TEST_F(KelvaneTest, ClosingHidesAtOnceAndTheNextToggleShowsAgain) {
    InitWith(StandardPrefs);
    ShowWindow();
    OnGui([&] {
        EXPECT_FALSE(Window()->close());
        EXPECT_FALSE(Window()->isVisible());
    });
    EXPECT_TRUE(Toggle());
    EXPECT_TRUE(WaitOnGui([] { return Window()->isVisible(); }));
}

TEST_F(KelvaneTest, ShowingAgainDropsUnsavedEditsButAVisibleWindowKeepsThem) {
    InitWith(StandardPrefs);
    ShowWindow();
    OnGui([&] { Input<QLineEdit>("TamselIP")->setText("typed"); });
    Exec("p.values['TamselIP'] = 'changed by the add-on'");
    {
        // Several polls pass while the window stays on screen.
        py::gil_scoped_release unlocked;
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
    }
    OnGui([&] { EXPECT_EQ(Input<QLineEdit>("TamselIP")->text(), "typed"); });
    HideWindow();
    ShowWindow();
    OnGui([&] { EXPECT_EQ(Input<QLineEdit>("TamselIP")->text(), "changed by the add-on"); });
    EXPECT_TRUE(Check("p.saves == []"));
}

TEST_F(KelvaneTest, InitNeedsDefaultsOnceAndLaterInitsChangeNothing) {
    // Before any Init, Toggle only flips the wish.
    EXPECT_TRUE(Toggle());
    Exec("broken = Prefs({'TamselIP': 'x'}, {})\ndel broken.DefaultValues");
    try {
        Kelvane.attr("Init")(Globals["broken"]);
        ADD_FAILURE() << "Init without DefaultValues returned";
    } catch (py::error_already_set& error) {
        EXPECT_TRUE(error.matches(PyExc_AttributeError)) << error.what();
    }
    EXPECT_EQ(QCoreApplication::instance(), nullptr);

    // The wish from before is honoured at once.
    InitWith(StandardPrefs);
    EXPECT_TRUE(WaitOnGui([] { return Window()->isVisible(); }));

    Exec("other = Prefs({'TamselIP': 'other'}, {'TamselIP': ''})");
    EXPECT_TRUE(Kelvane.attr("Init")(Globals["other"]).cast<bool>());
    OnGui([&] {
        EXPECT_EQ(QApplication::topLevelWidgets().size(), 1);
        EXPECT_EQ(Input<QLineEdit>("TamselIP")->text(), "10.0.0.7");
        Button("Save")->click();
    });
    EXPECT_TRUE(Check("len(p.saves) == 1 and other.saves == [] and other.values == {'TamselIP': 'other'}"));
}

// Qt allows one application object per process, made on the thread that
// runs Qt: the module cannot make its own beside the add-on's.
TEST_F(KelvaneTest, InitRefusesAProcessThatRunsQtAlready) {
    int argc = 1;
    char name[] = "addon";
    char* argv[] = {name, nullptr};
    {
        QCoreApplication addonsOwn(argc, argv);
        Exec(std::string("p = ") + StandardPrefs);
        try {
            Kelvane.attr("Init")(Globals["p"]);
            ADD_FAILURE() << "Init returned beside the add-on's application";
        } catch (py::error_already_set& error) {
            EXPECT_TRUE(error.matches(PyExc_RuntimeError)) << error.what();
            EXPECT_THAT(error.what(), HasSubstr("a Qt application already exists in this process"));
        }
        EXPECT_TRUE(Toggle());
        {
            py::gil_scoped_release unlocked;
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // a GUI thread would be polling by now
        }
        EXPECT_EQ(QCoreApplication::instance(), &addonsOwn);
    }
}

// A value a text box cannot show (no str, or a str with a lone surrogate,
// which UTF-8 cannot encode) leaves the box empty, and Save keeps the value as
// it was; once the operator edits the box, by typing or by choosing a colour,
// Save writes what the box holds.
TEST_F(KelvaneTest, ValuesATextBoxCannotShowAreSavedAsTheyWereUntilEdited) {
    testing::internal::CaptureStderr(); // the loads print their errors
    InitWith(R"(Prefs({"TamselIP": "10.0.0.7\udcff", "IdleKeyText": "#FF8800", "HashText": "#abc", "Other": "o"},
                      {"TamselIP": "", "IdleKeyText": "#FF8800", "HashText": "", "Other": ""}))");
    Exec("p.values.update(IdleKeyText=5, HashText=['a', 'list'])");
    ShowWindow(); // shown, the window loads the values anew
    OnGui([&] {
        for (const char* key : {"TamselIP", "IdleKeyText", "HashText"}) {
            EXPECT_EQ(Input<QLineEdit>(key)->text(), "") << key;
        }
        EXPECT_EQ(Input<QLineEdit>("Other")->text(), "o");
        Button("Save")->click();
    });
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_THAT(printed, HasSubstr("UnicodeEncodeError"));
    EXPECT_THAT(printed, HasSubstr("TypeError: a text preference must be a str, not int"));
    EXPECT_TRUE(Check("p.saves == [p.values] and p.values == {'TamselIP': '10.0.0.7\\udcff', 'IdleKeyText': 5,"
                      " 'HashText': ['a', 'list'], 'Other': 'o'}"));

    OnGui([&] {
        QTest::keyClicks(Input<QLineEdit>("TamselIP"), "10.0.0.8");
        Button("Choose")->click();
        QColorDialog* chooser = Window()->findChildren<QColorDialog*>().last();
        chooser->setCurrentColor(Qt::red);
        chooser->accept();
        // Typed and undone is no edit.
        QTest::keyClick(Input<QLineEdit>("HashText"), Qt::Key_X);
        QTest::keyClick(Input<QLineEdit>("HashText"), Qt::Key_Z, Qt::ControlModifier);
        Button("Save")->click();
    });
    EXPECT_TRUE(Check("p.values == {'TamselIP': '10.0.0.8', 'IdleKeyText': '#ff0000', 'HashText': ['a', 'list'],"
                      " 'Other': 'o'}"));
}

// Python errors on the GUI thread: each ends only the operation it happens
// in, is printed with its traceback, and the window goes on working.
TEST_F(KelvaneTest, PythonErrorsOnTheGuiThreadArePrintedAndTheWindowGoesOn) {
    struct Case {
        const char* Fault;
        const char* Press;
        const char* Printed;
        const char* StateAfter;    // holds right after the failed operation
        const char* HashTextShown; // after a failed Reset: whether the last row was reloaded
        const char* Mend;
    };
    const std::vector<Case> cases = {
        // Assignments stop at the failing key; Save is not called.
        {"p.refused = {'TamselIP'}", "Save", "ValueError: refused TamselIP",
         "p.values['ShowTimeCodes'] is False and p.values['TamselIP'] == '10.0.0.7' and p.values['HashText'] == '#abc'"
         " and p.saves == []",
         nullptr, "p.refused = set()"},
        {"p.Save = lambda: 1 / 0", "Save", "ZeroDivisionError: division by zero",
         "p.values['HashText'] == 'typed' and p.saves == []", nullptr, "del p.Save"},
        {"SavedSave = Prefs.Save\ndel Prefs.Save", "Save", "AttributeError: 'Prefs' object has no attribute 'Save'",
         "p.saves == []", nullptr, "Prefs.Save = SavedSave"},
        // Loading skips the failing key only: the rows after it show the
        // object's values again, not what was typed into them.
        {"p.values['TamselIP'] = 5", "Reset", "TypeError: a text preference must be a str, not int", "True", "#abc",
         "p.values['TamselIP'] = '10.0.0.7'"},
        {"p.values[7] = 'seven'", "Reset", "TypeError: a preference key must be a str, not int", "True", "#abc",
         "del p.values[7]"},
    };
    InitWith(StandardPrefs);
    ShowWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fault);
        OnGui([&] {
            Input<QCheckBox>("ShowTimeCodes")->setChecked(false);
            Input<QLineEdit>("TamselIP")->setText("typed");
            Input<QLineEdit>("HashText")->setText("typed");
        });
        Exec(c.Fault);
        testing::internal::CaptureStderr();
        OnGui([&] { Button(c.Press)->click(); });
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_THAT(printed, HasSubstr(std::string("Exception ignored in: 'PrefsDialog::") +
                                       (std::string(c.Press) == "Save" ? "SavePrefs'" : "LoadFromPrefs'")));
        EXPECT_THAT(printed, HasSubstr(c.Printed));
        EXPECT_TRUE(Check(c.StateAfter));
        if (c.HashTextShown != nullptr) {
            OnGui([&] {
                EXPECT_TRUE(Input<QCheckBox>("ShowTimeCodes")->isChecked());
                EXPECT_EQ(Input<QLineEdit>("HashText")->text(), c.HashTextShown);
            });
        }

        Exec(c.Mend);
        Exec("p.saves.clear()");
        OnGui([&] {
            Input<QLineEdit>("HashText")->setText("after");
            Button("Save")->click();
        });
        EXPECT_TRUE(Check("p.saves == [p.values] and p.values['HashText'] == 'after'"));
        Exec("p.values.update(ShowTimeCodes=True, TamselIP='10.0.0.7', HashText='#abc')\np.saves.clear()");
    }
    // Errors raised by Python code come with their traceback.
    Exec("p.Save = lambda: 1 / 0");
    testing::internal::CaptureStderr();
    OnGui([&] { Button("Save")->click(); });
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_THAT(printed, HasSubstr("Traceback (most recent call last):"));
    EXPECT_THAT(printed, HasSubstr(", in <lambda>\nZeroDivisionError"));
}

// An error while the rows are built ends the rows there; the window gets its
// buttons and works with the rows it has.
struct BuildFault {
    const char* Prefs;
    const char* AfterInit; // runs before the GUI thread may build the window
    const char* Printed;
    const char* Mend;
};

class KelvaneBuildTest : public KelvaneTest {
protected:
    void ExpectRowsEndAtTheFault(const BuildFault& Fault) {
        testing::internal::CaptureStderr();
        StartWith(Fault.Prefs);
        Exec(Fault.AfterInit); // the lock is still held: the window waits for it
        std::string printed;
        OnGui([&] {
            printed = testing::internal::GetCapturedStderr();
            ASSERT_NE(Input("ShowTimeCodes"), nullptr);
            EXPECT_EQ(PlaceOf(Input("ShowTimeCodes")).Row, 0);
            EXPECT_EQ(Input("TamselIP"), nullptr);
            EXPECT_EQ(Input("Later"), nullptr);
            EXPECT_EQ(Grid()->rowStretch(1), 1);
            EXPECT_EQ(PlaceOf(Button("Reset")).Row, 2);
            EXPECT_EQ(PlaceOf(Button("Save")).Row, 2);
            Input<QCheckBox>("ShowTimeCodes")->setChecked(false);
        });
        EXPECT_THAT(printed, HasSubstr("Exception ignored in: 'PrefsDialog::PrefsDialog'"));
        EXPECT_THAT(printed, HasSubstr(Fault.Printed));

        Exec(Fault.Mend);
        OnGui([&] { Button("Save")->click(); });
        EXPECT_TRUE(Check("p.saves == [p.values] and p.values['ShowTimeCodes'] is False"));
    }
};

TEST_F(KelvaneBuildTest, MissingDefaultEndsTheRows) {
    ExpectRowsEndAtTheFault(
        {"Prefs({'ShowTimeCodes': True, 'TamselIP': 'x', 'Later': False}, {})", "", "KeyError: 'TamselIP'", ""});
}

TEST_F(KelvaneBuildTest, DefaultThatIsNoTextEndsTheRows) {
    ExpectRowsEndAtTheFault({"Prefs({'ShowTimeCodes': True, 'TamselIP': 'x', 'Later': False}, {'TamselIP': 5})", "",
                             "TypeError: the default of a text preference must be a str, not int", ""});
}

TEST_F(KelvaneBuildTest, KeyThatIsNoTextEndsTheRows) {
    ExpectRowsEndAtTheFault({"Prefs({'ShowTimeCodes': True, b'TamselIP': 'x', 'Later': False}, {})", "",
                             "TypeError: a preference key must be a str, not bytes", "del p.values[b'TamselIP']"});
}

TEST_F(KelvaneBuildTest, DefaultsGoneBeforeTheWindowIsBuiltEndTheRows) {
    ExpectRowsEndAtTheFault({"Prefs({'ShowTimeCodes': True, 'TamselIP': 'x', 'Later': False}, {'TamselIP': ''})",
                             "del p.DefaultValues", "AttributeError: 'Prefs' object has no attribute 'DefaultValues'",
                             ""});
}

// The add-on's process ends while the GUI thread waits for the interpreter
// lock to build the window: the exit handler ends the thread and drops the
// preferences object while the interpreter still exists.
TEST_F(KelvaneTest, InterpreterExitEndsTheGuiThreadWaitingForTheLock) {
    StartWith("Watched({'ShowTimeCodes': True}, {})");
    EXPECT_TRUE(Toggle());
    Exec("del p"); // the module holds the only reference now
    // The lock has not been released since Init.
    EndInterpreter();
    EXPECT_TRUE(WatchedPrefsReleased);
}

} // namespace
