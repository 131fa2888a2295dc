#include "playheadwidget.h"

#include "core/log.h"
#include "core/timepositions.h"
#include "shell/appstyle.h"

#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <iostream>

namespace {

struct Icons {
    QPixmap TrimStart{":icons/trim_start.png"};
    QPixmap TrimEnd{":icons/trim_end.png"};
    QPixmap Head{":icons/playhead.png"};
};

// Loaded on first use and kept for the life of the program (never destroyed,
// so no pixmap outlives the application object at exit).
const Icons& GetIcons() {
    static const Icons* Loaded = new Icons;
    return *Loaded;
}

} // namespace

PlayHeadWidget::PlayHeadWidget(QWidget* Parent) : QWidget(Parent) {
    qRegisterMetaType<int32_t>("int32_t"); // queued connections and signal spies of the signals
    setMinimumHeight(BarTop + BarHeight + BottomMargin);
    setMinimumWidth(64);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &PlayHeadWidget::OnRightClick);
}

PlayHeadWidget::~PlayHeadWidget() = default;

void PlayHeadWidget::SetTRT(int NewTRT) {
    TRT = NewTRT;
    update();
}

void PlayHeadWidget::SetBaseTimes(int NewTRT, int Position) {
    TRT = NewTRT;
    HeadPos = TRT - Position;
    update();
}

void PlayHeadWidget::SetTrim(int Start, int End) {
    if (TRT <= 0) {
        // A plain line, not a log line: its exact text is part of the program's output.
        Log::PlainLine(std::cerr) << "WARNING: Calling SetTrim() requires setting a TRT first! Returning.";
        return;
    }
    TrimStart = Start < 1 ? 0 : TRT - Start;
    TrimEnd = TRT - End;
    update();
}

int PlayHeadWidget::BarWidth() const {
    return std::max(0, width() - 2 * Margin);
}

QRect PlayHeadWidget::BuildBarDimensions() const {
    return QRect(Margin, BarTop, BarWidth(), BarHeight);
}

PlayHeadWidget::ScrubPos PlayHeadWidget::BuildScrubPos() const {
    if (TRT <= 0)
        return {0, 0, 0};
    const double B = BarWidth();
    // The head is measured from the trim start's whole pixel, as the grabber is drawn.
    const int Start = int(double(TrimStart) / TRT * B);
    return {Start, int(double(TrimEnd - TrimStart) / TRT * B), int(double(HeadPos) / TRT * B - Start)};
}

PlayHeadWidget::GrabberRects PlayHeadWidget::BuildGrabberRects() const {
    const ScrubPos S = BuildScrubPos();
    const int GrabberTop = BarTop - (GrabberSize % BarHeight) / 2;
    const int HeadTop = BarTop - (HeadSize % BarHeight) / 2;
    return {QRect(Margin + S.TrimStartX - GrabberSize, GrabberTop, GrabberSize, GrabberSize),
            QRect(Margin + S.TrimStartX + S.KeptWidth, GrabberTop, GrabberSize, GrabberSize),
            QRect(Margin + S.TrimStartX + S.HeadX - HeadSize / 2, HeadTop, HeadSize, HeadSize)};
}

int PlayHeadWidget::ClipOffsetAt(int X) const {
    const int B = BarWidth();
    if (B <= 0 || TRT <= 0)
        return 0;
    return int(double(X - Margin) / B * TRT);
}

void PlayHeadWidget::paintEvent(QPaintEvent*) {
    DrawBarPortions();
    DrawGrabbers();
    if (HoverX >= 0)
        DrawHoverTimeCode();
}

void PlayHeadWidget::DrawBarPortions() {
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setBackgroundMode(Qt::OpaqueMode);
    Painter.setPen(OutlineColor);
    Painter.setBrush(QBrush(BarColor, Qt::SolidPattern));
    const QRect Bar = BuildBarDimensions();
    Painter.drawRect(Bar);
    const ScrubPos S = BuildScrubPos();
    Painter.fillRect(QRect(Margin + S.TrimStartX, BarTop, S.KeptWidth, BarHeight), KeptColor);
    if (IsPlaying)
        Painter.fillRect(QRect(Margin + S.TrimStartX, BarTop, S.HeadX, BarHeight), PlayedColor);
}

void PlayHeadWidget::DrawGrabbers() {
    QPainter Painter(this);
    const GrabberRects R = BuildGrabberRects();
    const Icons& I = GetIcons();
    Painter.drawPixmap(R.TrimStart, I.TrimStart);
    Painter.drawPixmap(R.TrimEnd, I.TrimEnd);
    if (IsPlaying)
        Painter.drawPixmap(R.Head, I.Head);
}

void PlayHeadWidget::DrawHoverTimeCode() {
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setFont(ProgramFont(7));
    Painter.setBackgroundMode(Qt::OpaqueMode);
    Painter.setPen(TextColor);
    Painter.setBrush(QBrush(TextColor, Qt::SolidPattern));
    const QString Text = HoverText();
    // The box the whole text needs (the ink's tight box would clip its last
    // glyph), centred on the mouse but kept inside the widget at either end.
    const QRect Box = Painter.fontMetrics().boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, Text);
    const int Left = std::clamp(HoverX - Box.width() / 2, 0, std::max(0, width() - Box.width()));
    const QRect Target(Left, BarTop - Box.height() - 6, Box.width(), Box.height());
    Painter.drawText(Target, Qt::AlignLeft | Qt::AlignTop, Text);
}

QString PlayHeadWidget::HoverText() const {
    const int Offset = ClipOffsetAt(HoverX);
    if (Offset < TrimStart || Offset > TrimEnd)
        return "Abs " + TimePositions::ClockText(TRT - Offset);
    return TimePositions::ClockText(TrimEnd - Offset);
}

void PlayHeadWidget::mousePressEvent(QMouseEvent* Event) {
    if (!(Event->buttons() & Qt::LeftButton))
        return;
    const QPoint P = Event->localPos().toPoint();
    const GrabberRects R = BuildGrabberRects();
    if (R.TrimStart.contains(P))
        GrabbedStart = true;
    else if (R.TrimEnd.contains(P))
        GrabbedEnd = true;
    else if (R.Head.contains(P))
        GrabbedHead = true;
    else
        ProcessDirectSeek(P);
}

void PlayHeadWidget::ProcessDirectSeek(const QPoint& P) {
    if (TRT <= 0 || !BuildBarDimensions().contains(P))
        return;
    HeadPos = ClipOffsetAt(P.x());
    update();
    emit ScrubBarMoved(TRT - HeadPos);
}

void PlayHeadWidget::mouseMoveEvent(QMouseEvent* Event) {
    // A move without the left button means its release went elsewhere (a
    // context menu takes the mouse): the drag is over, or every hover would
    // seek the unit and time codes would never move the head again.
    if (!(Event->buttons() & Qt::LeftButton))
        GrabbedStart = GrabbedEnd = GrabbedHead = false;
    const QPoint P = Event->localPos().toPoint();
    if (TRT <= 0 || !BuildBarDimensions().contains(P)) {
        HoverTime = 0;
        HoverX = -1;
        return;
    }
    HoverTime = int((1.0 - double(P.x() - Margin) / BarWidth()) * TRT);
    HoverX = P.x();
    update();
    if (!GrabbedHead)
        return;
    const int Offset = std::clamp(ClipOffsetAt(P.x()), 0, TRT);
    HeadPos = Offset > TrimEnd ? TrimEnd : std::max(Offset, TrimStart);
    emit ScrubBarMoved(TRT - HeadPos);
    update();
}

void PlayHeadWidget::mouseReleaseEvent(QMouseEvent*) {
    GrabbedStart = false;
    GrabbedEnd = false;
    GrabbedHead = false;
}

void PlayHeadWidget::keyPressEvent(QKeyEvent* Event) {
    // Keys are consumed here and never reach the parent widget.
    Event->accept();
    if (Event->key() == Qt::Key_Left)
        emit SeekLeft();
    else if (Event->key() == Qt::Key_Right)
        emit SeekRight();
}

void PlayHeadWidget::OnRightClick(const QPoint& LocalPos) {
    // A click in the margins stands for the nearer end of the clip: the items
    // send this place to the unit as a trim point or a mark. Seeking there is
    // offered only for a click inside the trim range itself.
    emit MenuOpening();
    const int Clicked = ClipOffsetAt(LocalPos.x());
    const int Offset = std::clamp(Clicked, 0, std::max(0, TRT));
    const int Position = TRT - Offset;
    QMenu* Menu = new QMenu;
    Menu->addAction("Abs " + TimePositions::ClockText(Position))->setEnabled(false);
    Menu->addSeparator();
    connect(Menu->addAction("Set trim start here"), &QAction::triggered, this, [this, Offset, Position] {
        TrimStart = Offset;
        emit TrimStartMoved(Position);
    });
    connect(Menu->addAction("Set trim end here"), &QAction::triggered, this, [this, Offset, Position] {
        TrimEnd = Offset;
        emit TrimEndMoved(Position);
    });
    connect(Menu->addAction("Reset trim"), &QAction::triggered, this, [this] { emit ResetTrim(); });
    Menu->addSeparator();
    QAction* Seek = Menu->addAction("Seek here");
    Seek->setEnabled(IsPlaying && TrimStart <= Clicked && Clicked <= TrimEnd);
    connect(Seek, &QAction::triggered, this, [this, Offset, Position] {
        HeadPos = Offset;
        emit ScrubBarMoved(Position);
    });
    Menu->addSeparator();
    connect(Menu->addAction("Create goto here"), &QAction::triggered, this,
            [this, Position] { emit NewGoto(Position); });
    connect(Menu->addAction("Create countdown here"), &QAction::triggered, this,
            [this, Position] { emit NewCountdown(Position); });
    // The menu processes events, in which the view, and this widget with it,
    // may go (see TamselView on re-entrancy).
    const QPointer<PlayHeadWidget> Alive(this);
    Menu->exec(mapToGlobal(LocalPos));
    delete Menu;
    if (!Alive)
        return;
    update();
    emit MenuClosed();
}
