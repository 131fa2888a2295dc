/*
 * Implements the widget-test helpers: tool-tip text, colour contrast, driving a context menu
 * through a zero-delay timer, stream capture, a style-sheet guard, mouse-wheel probes and an event
 * loop with a time limit. Stream capture checks that every write ends a line. Notch and the
 * style-sheet guard run their work inside CaptureStdout, so anything printed meanwhile is
 * swallowed and checked for whole lines.
 */
#include "qt_test_helpers.h"

#include "shell/appstyle.h"

#include <QApplication>
#include <QColor>
#include <QMenu>
#include <QPalette>
#include <QRegularExpression>
#include <QString>
#include <QTextDocument>
#include <QTimer>
#include <QVariant>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

// Plain text comes back unchanged; markup is parsed so that its tags vanish, e.g. "<b>Go</b>"
// gives "Go".
QString ToolTipAsShown(const QString& ToolTip) {
    if (!Qt::mightBeRichText(ToolTip))
        return ToolTip;
    QTextDocument Document;
    Document.setHtml(ToolTip);
    return Document.toPlainText();
}

// White against black gives luminances 1 and 0, so (1 + 0.05) / (0 + 0.05) = 21; two equal colours
// give 1.
double Contrast(const QColor& A, const QColor& B) {
    auto Luminance = [](const QColor& C) {
        // Linearises one sRGB channel: small values are divided by 12.92, others go through the
        // 2.4 power curve.
        auto Channel = [](double V) { return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4); };
        return 0.2126 * Channel(C.redF()) + 0.7152 * Channel(C.greenF()) + 0.0722 * Channel(C.blueF());
    };
    const double L1 = Luminance(A), L2 = Luminance(B);
    return (std::max(L1, L2) + 0.05) / (std::min(L1, L2) + 0.05);
}

void WithContextMenu(const std::function<void()>& Open, const std::function<void(QMenu&)>& Choose) {
    bool Seen = false;
    // When Open shows no menu, the check must not outlive this call and run
    // later, in another test, on these locals.
    QObject Scope;
    // The timer can fire only once Open's menu runs its own event loop; with Scope as context, a
    // timer that never fired is dropped when Scope is destroyed at return.
    QTimer::singleShot(0, &Scope, [&] {
        auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed assertion returns from the lambda only, so Seen stays false and the check after
        // Open fails too.
        ASSERT_NE(Menu, nullptr);
        Seen = true;
        Choose(*Menu);
        // Closing the menu ends its event loop, which lets Open return.
        Menu->close();
    });
    Open();
    EXPECT_TRUE(Seen);
}

namespace {

// What a stream is given, one piece per write.
class PieceBuffer : public std::streambuf {
public:
    std::vector<std::string> Pieces;

protected:
    // Records each block exactly as written and reports it all taken; zero-size writes are
    // skipped, so no piece is ever empty.
    std::streamsize xsputn(const char* Data, std::streamsize Size) override {
        if (Size > 0)
            Pieces.emplace_back(Data, static_cast<size_t>(Size));
        return Size;
    }
    // Single characters arrive here and become one-character pieces, so writing 'x' and then '\n'
    // separately yields a piece without a line end; EOF is acknowledged without being recorded.
    int_type overflow(int_type C) override {
        if (traits_type::eq_int_type(C, traits_type::eof()))
            return traits_type::not_eof(C);
        const char Char = traits_type::to_char_type(C);
        xsputn(&Char, 1);
        return C;
    }
};

} // namespace

static std::string CaptureStream(std::ostream& Stream, const std::function<void()>& Action) {
    PieceBuffer Buffer;
    // Swapping the buffer redirects every write to the stream until the old buffer is put back.
    std::streambuf* Old = Stream.rdbuf(&Buffer);
    Action();
    Stream.rdbuf(Old);
    std::string Text;
    for (const std::string& Piece : Buffer.Pieces) {
        // back() is valid because every piece has at least one character.
        EXPECT_EQ(Piece.back(), '\n') << "written in pieces, so another thread's line could cut into it: \"" << Piece
                                      << '"';
        Text += Piece;
    }
    return Text;
}

std::string CaptureStdout(const std::function<void()>& Action) {
    return CaptureStream(std::cout, Action);
}
std::string CaptureStderr(const std::function<void()>& Action) {
    return CaptureStream(std::cerr, Action);
}

bool ContainsMatch(const std::string& Text, const std::string& Pattern) {
    // Not std::regex: GCC 12 warns falsely about its internals at -O2.
    return QRegularExpression(QString::fromStdString(Pattern)).match(QString::fromStdString(Text)).hasMatch();
}

void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}

DarkStyleSheet::DarkStyleSheet() : Before(std::make_unique<QPalette>(QApplication::palette())) {
    // Output printed while the sheet loads is captured, so it does not reach the console.
    CaptureStdout([] { EXPECT_TRUE(ApplyStyleSheet(*qApp, ":qdarkstyle/style.qss")); });
}

DarkStyleSheet::~DarkStyleSheet() {
    // Clearing the sheet and then restoring the saved palette undoes both changes.
    qApp->setStyleSheet(QString());
    QApplication::setPalette(*Before);
}

bool Notch(QWidget* Control, bool Up) {
    const QPoint At = Control->rect().center();
    // 120 is Qt's angle delta for one wheel notch, in eighths of a degree.
    QWheelEvent Event(At, Control->mapToGlobal(At), QPoint(), QPoint(0, Up ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    CaptureStdout([&] { QApplication::sendEvent(Control, &Event); });
    return Event.isAccepted();
}

namespace {
// Sliders and spin boxes expose "value"; the others are read through "currentIndex".
QVariant ValueOf(const QWidget* Control) {
    const QVariant Value = Control->property("value");
    return Value.isValid() ? Value : Control->property("currentIndex");
}
} // namespace

bool WheelChanges(QWidget* Control) {
    const QVariant Before = ValueOf(Control);
    // Down comes first; a control already at its minimum ignores it but can still move up, which
    // the second notch catches.
    Notch(Control, false);
    if (ValueOf(Control) != Before)
        return true;
    Notch(Control, true);
    return ValueOf(Control) != Before;
}

int RunEventLoopGuarded() {
    // A leftover Quit would otherwise end exec at once.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    QTimer Guard;
    Guard.setSingleShot(true);
    // Exit code 7 marks a loop that only the guard ended.
    QObject::connect(&Guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    Guard.start(5000);
    return QCoreApplication::exec();
}
