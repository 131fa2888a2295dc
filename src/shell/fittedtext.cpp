/*
 * Fits unit texts into tab bars and labels. Tabs are elided once, to a fixed width. Each label
 * gets a LabelElider child that keeps its prefix and plain text and elides them again whenever the
 * label is resized or shown. ShowWhole raises the label's minimum width and then uses the same
 * elider.
 */
#include "shell/fittedtext.h"

#include "core/displaytext.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QTabBar>
#include <QTextDocument>

namespace {

// The tab width is this many average character widths of the bar's font, e.g. 32 × 7 px = 224 px.
constexpr int TabTitleChars = 32;

// Keeps the texts of one label and elides them to its width. A child of the
// label, found again by its object name.
class LabelElider : public QObject {
public:
    // The elider is owned by the label as its child, so it goes when the label does.
    explicit LabelElider(QLabel* Label) : QObject(Label), Label(Label) {
        setObjectName(ObjectName);
        Label->installEventFilter(this);
        Label->setWordWrap(false);
        QSizePolicy Policy = Label->sizePolicy();
        Policy.setHorizontalPolicy(QSizePolicy::Ignored);
        Label->setSizePolicy(Policy);
    }

    // Each label gets one elider: later calls find the child made by the first call and reuse it.
    static LabelElider* Of(QLabel* Label) {
        auto* Found = Label->findChild<LabelElider*>(ObjectName, Qt::FindDirectChildrenOnly);
        return Found ? Found : new LabelElider(Label);
    }

    void Show(const QString& NewPrefix, const QString& NewPlain) {
        Prefix = NewPrefix;
        Plain = NewPlain;
        Elide();
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == Label && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
            Elide();
        return false;
    }

private:
    static constexpr const char* ObjectName = "LabelElider";

    // Width the prefix takes in front of the text, its trailing blank
    // included; laid out again only when the prefix or the font changes.
    int PrefixWidth() {
        if (Prefix.isEmpty())
            return 0;
        if (Prefix != MeasuredPrefix || Label->font() != MeasuredFont) {
            QTextDocument Document;
            Document.setDocumentMargin(0);
            Document.setDefaultFont(Label->font());
            // A '|' is laid out after the prefix so that a trailing blank counts toward the ideal
            // width. The bar's own advance is then subtracted again.
            Document.setHtml(Prefix + "|");
            MeasuredPrefix = Prefix;
            MeasuredFont = Label->font();
            MeasuredWidth = int(Document.idealWidth()) - QFontMetrics(MeasuredFont).horizontalAdvance('|');
        }
        return MeasuredWidth;
    }

    void Elide() {
        QString Shown = Plain;
        // A label never laid out has no width yet: it elides when shown.
        if (Label->isVisible()) {
            // For example, a 200 px contents width with margin 2 and a 60 px prefix leaves 136 px
            // for Plain. A negative room is clamped to 0.
            const int Room = Label->contentsRect().width() - 2 * Label->margin() - PrefixWidth();
            Shown = QFontMetrics(Label->font()).elidedText(Plain, Qt::ElideRight, qMax(0, Room));
        }
        Label->setText(Prefix + DisplayText::InRichText(Shown));
        // The tool tip is set only while Plain is cut short.
        Label->setToolTip(Shown == Plain ? QString() : DisplayText::AsToolTip(Plain));
    }

    QLabel* Label;
    QString Prefix;
    QString Plain;
    QString MeasuredPrefix;
    QFont MeasuredFont;
    int MeasuredWidth = 0;
};

} // namespace

void SetTabTitle(QTabBar* Bar, int Index, const QString& Title) {
    const QFontMetrics Metrics(Bar->font());
    const QString Line = DisplayText::OneLine(Title);
    const QString Shown = Metrics.elidedText(Line, Qt::ElideRight, TabTitleChars * Metrics.averageCharWidth());
    Bar->setTabText(Index, DisplayText::InMnemonicText(Shown));
    Bar->setTabToolTip(Index, Shown == Line ? QString() : DisplayText::AsToolTip(Line));
    Bar->setTabData(Index, Title);
}

QString TabTitle(const QTabBar* Bar, int Index) {
    const QVariant Title = Bar->tabData(Index);
    return Title.isValid() ? Title.toString() : Bar->tabText(Index);
}

void ShowElided(QLabel* Label, const QString& RichPrefix, const QString& Plain) {
    LabelElider::Of(Label)->Show(RichPrefix, Plain);
}

void ShowWhole(QLabel* Label, const QString& Plain) {
    // This is the text's width plus both margins, both frame sides and 1 px.
    const int Width =
        QFontMetrics(Label->font()).horizontalAdvance(Plain) + 2 * Label->margin() + Label->frameWidth() * 2 + 1;
    // The minimum only grows, so a label that is given several texts stays wide enough for the
    // widest of them.
    Label->setMinimumWidth(qMax(Label->minimumWidth(), Width));
    ShowElided(Label, QString(), Plain);
}
