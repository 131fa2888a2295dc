/*
 * Tests a top-level prompt window. Each test gets a fresh form that is activated and has the
 * keyboard focus. The tests check its title, prompt text and buttons. OK or Return reports the
 * typed text through FormCompleted and leaves the form open. Cancel and Escape delete the form
 * without reporting. The fixture deletes whatever form is still alive at the end.
 */
#include "tamselview/inputform.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Prompt : ::testing::Test {
    // A QPointer turns null once the form is deleted. Tests can therefore see that the form is
    // gone, and the destructor's delete is harmless after that.
    QPointer<InputForm> Form = new InputForm("Create new preset tab", "Enter a name for your new tab.");
    Prompt() {
        // Key clicks and the focus check need the form to be the active window.
        QApplication::setActiveWindow(Form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form));
    }
    ~Prompt() override { delete Form.data(); }
    // Delivers pending deferred deletions, so a form that scheduled its own deletion is gone
    // before the pointer is checked.
    void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace

TEST_F(Prompt, ShowsTitlePromptAndAnEmptyFocusedEditor) {
    EXPECT_EQ(Form->objectName(), "InputFormUI");
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->parentWidget(), nullptr);
    EXPECT_EQ(Form->windowTitle(), "Create new preset tab");
    EXPECT_EQ(Form->Label->text(), "Enter a name for your new tab.");
    EXPECT_TRUE(Form->Editor->text().isEmpty());
    EXPECT_TRUE(Form->Editor->hasFocus());
    EXPECT_EQ(Form->OKButton->text(), "OK");
    EXPECT_EQ(Form->CancelButton->text(), "Cancel");
    EXPECT_TRUE(Form->Value.isEmpty());
}

TEST_F(Prompt, OKEmitsTheTextAndKeepsTheFormOpen) {
    QSignalSpy Completed(Form.data(), &InputForm::FormCompleted);
    QTest::keyClicks(Form->Editor, "Shows");
    QTest::mouseClick(Form->OKButton, Qt::LeftButton);
    ASSERT_EQ(Completed.count(), 1);
    EXPECT_EQ(Completed.at(0).at(0).toString(), "Shows");
    EXPECT_EQ(Form->Value, "Shows");
    // Shows that OK did not schedule a deletion.
    RunDeferredDeletes();
    ASSERT_FALSE(Form.isNull());
    EXPECT_TRUE(Form->isVisible());
}

TEST_F(Prompt, ReturnConfirmsButKeypadEnterDoesNot) {
    QSignalSpy Completed(Form.data(), &InputForm::FormCompleted);
    QTest::keyClick(Form->Editor, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Completed.count(), 0);
    QTest::keyClick(Form->Editor, Qt::Key_Return);
    ASSERT_EQ(Completed.count(), 1);
    EXPECT_EQ(Completed.at(0).at(0).toString(), ""); // empty text is not refused
}

TEST_F(Prompt, CancelAndEscapeCloseWithoutAnswer) {
    QSignalSpy Completed(Form.data(), &InputForm::FormCompleted);
    QTest::mouseClick(Form->CancelButton, Qt::LeftButton);
    RunDeferredDeletes();
    EXPECT_TRUE(Form.isNull());

    // A new form is needed because the first one was deleted. Its spy is separate, since the old
    // spy's object is gone.
    Form = new InputForm("T", "P");
    QApplication::setActiveWindow(Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    QSignalSpy Completed2(Form.data(), &InputForm::FormCompleted);
    QTest::keyClicks(Form->Editor, "x");
    QTest::keyClick(Form->Editor, Qt::Key_Escape);
    RunDeferredDeletes();
    EXPECT_TRUE(Form.isNull());
    // Summing both spies shows that neither Cancel nor Escape reported an answer.
    EXPECT_EQ(Completed.count() + Completed2.count(), 0);
}
