/*
 * Tests of DisplayText, which turns a unit's raw bytes into shown text and prepares plain text for
 * rich text, tooltips, mnemonic labels and single lines. FromUnit reads the whole string as UTF-8
 * when it is valid and otherwise as Latin-1. InRichText and AsToolTip are checked by rendering
 * their output in a QTextDocument and comparing it with the input. Each test walks a table of
 * cases and prints the failing input.
 */
#include "core/displaytext.h"
#include "qt_test_helpers.h"

#include <QTextDocument>

#include <gtest/gtest.h>

// The whole string decides the decoding: one invalid sequence makes every byte Latin-1, so the
// mixed case keeps even its valid-looking tail as single Latin-1 characters. The NUL case builds
// both strings with an explicit length of 3, so the byte after the NUL must survive.
TEST(DisplayText, UnitBytesAreUtf8WhenValidElseLatin1) {
    struct Case {
        std::string Bytes;
        QString Shown;
    };
    for (const Case& C : {
             Case{"Stage Left", "Stage Left"},
             Case{"B\xC3\xBChne", QString::fromUtf8("Bühne")},                          // UTF-8
             Case{"B\xFChne", QString::fromUtf8("Bühne")},                              // Latin-1
             Case{"\xC3\x28", QString::fromLatin1("\xC3\x28")},                         // a broken sequence
             Case{"caf\xE9 \xE2\x82\xAC", QString::fromLatin1("caf\xE9 \xE2\x82\xAC")}, // mixed: Latin-1
             Case{"\xEF\xBF\xBD", QString(QChar(0xFFFD))},                              // a real replacement character
             Case{std::string("a\0b", 3), QString::fromLatin1("a\0b", 3)},
             Case{"", ""},
         })
        EXPECT_EQ(DisplayText::FromUnit(C.Bytes), C.Shown) << C.Bytes;
}

TEST(DisplayText, EscapedTextsShowAsGiven) {
    // These inputs hold ampersands, angle brackets, quotes and text that is already escaped, so
    // that missing escaping or double escaping would change the rendered text.
    for (const QString& Plain : {QString("Tom & Jerry <Live> <b>x</b>"), QString("a &amp; b"), QString("\"q\" 'r'"),
                                QString("&lt;"), QString("plain")}) {
        QTextDocument Document;
        Document.setHtml(DisplayText::InRichText(Plain));
        EXPECT_EQ(Document.toPlainText(), Plain);
        Document.setHtml(DisplayText::AsToolTip(Plain));
        EXPECT_EQ(Document.toPlainText(), Plain);
        // Qt must also detect the tooltip form as rich text, or a tooltip would show the escapes
        // literally.
        EXPECT_TRUE(Qt::mightBeRichText(DisplayText::AsToolTip(Plain))) << Plain.toStdString();
    }
    // Empty text gives an empty tooltip rather than empty markup.
    EXPECT_EQ(DisplayText::AsToolTip(""), "");
    // Each ampersand is doubled, so Qt shows it instead of making the next letter a shortcut.
    EXPECT_EQ(DisplayText::InMnemonicText("R&D & Co"), "R&&D && Co");
    EXPECT_EQ(DisplayText::InMnemonicText("Main"), "Main");
}

// A run of breaks becomes a single blank, so "\r\n" and "\n\n" each give one blank. A trailing run
// leaves a trailing blank, and a tab is not a break.
TEST(DisplayText, OneLineShowsEachRunOfLineBreaksAsOneBlank) {
    struct Case {
        QString Plain;
        QString Line;
    };
    for (const Case& C : {
             Case{"Stage\nLeft", "Stage Left"},
             Case{"Stage\r\nLeft\n\n", "Stage Left "},
             Case{"a\r\nb\rc", "a b c"},
             Case{"a\n\nb", "a b"},
             Case{QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c" + QChar(0x85) + "d", "a b c d"},
             Case{"a\vb\fc\rd", "a b c d"},
             Case{"tab\tstays", "tab\tstays"},
             Case{"one line", "one line"},
             Case{"", ""},
         })
        EXPECT_EQ(DisplayText::OneLine(C.Plain), C.Line) << C.Plain.toStdString();
}
