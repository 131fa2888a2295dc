/*
 * Tests the play-head widget by sending it synthetic mouse and key events and checking its fields,
 * painted pixels and signals. The fixture sizes the widget to 432 by 40, which gives a 400-pixel
 * bar starting at x 16, so each clip offset maps to a known pixel. Each test first calls
 * SetBaseTimes and then SetTrim, because SetTrim refuses to work while TRT is zero. The emitted
 * positions and the trim arguments count back from the clip's end (TRT minus the offset), while
 * HeadPos, TrimStart and TrimEnd hold offsets from the clip's start.
 */
#include "playheadwidget.h"
#include "qt_test_helpers.h"
#include "shell/appstyle.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>

namespace {

// A 432 pixel wide play-head has a 400 pixel bar from x = 16 to 415.
struct PlayHead : ::testing::Test {
    PlayHeadWidget W;
    // At this size the bar covers x 16 to 415 and sits from y 24 to 35, so y 30 falls on the bar
    // and y 5 falls above it.
    PlayHead() { W.resize(432, 40); }

    void Mouse(QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        // The global position comes from mapToGlobal so that it matches the local point P.
        QMouseEvent Event(Type, P, W.mapToGlobal(P), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(&W, &Event);
    }
    void Press(QPoint P) { Mouse(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton); }
    // Buttons is the set held during the move: NoButton makes it a hover, and LeftButton makes it
    // a drag.
    void Move(QPoint P, Qt::MouseButtons Buttons = Qt::NoButton) { Mouse(QEvent::MouseMove, P, Qt::NoButton, Buttons); }
    // The released button is Left, and no button is still held afterwards.
    void Release(QPoint P) { Mouse(QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton); }

    // Opens the context menu at P and lets Choose act on it while it runs.
    void ContextMenu(QPoint P, const std::function<void(QMenu&)>& Choose) {
        WithContextMenu([&] { W.OnRightClick(P); }, Choose);
    }
};

// Returns nullptr when no action has that text; callers dereference the result at once, so the
// text must match exactly.
QAction* ActionNamed(QMenu& Menu, const QString& Text) {
    for (QAction* A : Menu.actions())
        if (A->text() == Text)
            return A;
    return nullptr;
}

} // namespace

TEST_F(PlayHead, StartsIdleWithFixedGeometry) {
    EXPECT_EQ(W.minimumHeight(), 40);
    EXPECT_EQ(W.minimumWidth(), 64);
    EXPECT_EQ(W.focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(W.hasMouseTracking());
    EXPECT_EQ(W.contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(W.TRT, 0);
    EXPECT_EQ(W.HoverX, -1);
    EXPECT_EQ(W.BuildBarDimensions(), QRect(16, 24, 400, 12));
}

TEST_F(PlayHead, TrimNeedsARunningTimeFirst) {
    const std::string Err = CaptureStderr([&] { W.SetTrim(2000, 1000); });
    EXPECT_EQ(Err, "WARNING: Calling SetTrim() requires setting a TRT first! Returning.\n");
    EXPECT_EQ(W.TrimStart, 0);
    EXPECT_EQ(W.TrimEnd, 0);
}

TEST_F(PlayHead, KeepsPositionsAsClipOffsets) {
    // TRT is 10000 and 7000 remains, so the head sits at clip offset 10000 - 7000 = 3000.
    W.SetBaseTimes(10000, 7000);
    EXPECT_EQ(W.HeadPos, 3000);
    // A zero in point leaves TrimStart at offset 0. A zero out point puts TrimEnd at the clip's
    // end, 10000.
    W.SetTrim(0, 0);
    EXPECT_EQ(W.TrimStart, 0);
    EXPECT_EQ(W.TrimEnd, 10000);
    W.SetTrim(2000, 1000);
    EXPECT_EQ(W.TrimStart, 8000);
    EXPECT_EQ(W.TrimEnd, 9000);
    // Changing TRT later does not shift the stored head offset.
    W.SetTRT(20000);
    EXPECT_EQ(W.TRT, 20000);
    EXPECT_EQ(W.HeadPos, 3000);
}

TEST_F(PlayHead, GrabbersAndHeadSitOnTheTrimPoints) {
    W.SetBaseTimes(10000, 5000); // head at clip offset 5000
    W.SetTrim(8000, 1000);       // trim from clip offset 2000 to 9000
    const auto S = W.BuildScrubPos();
    // Offset 2000 of 10000 over 400 px gives 80 px; the kept part, 9000 - 2000 = 7000, gives 280
    // px.
    EXPECT_EQ(S.TrimStartX, 80);
    EXPECT_EQ(S.KeptWidth, 280);
    // HeadX is measured from the trim start: 5000 maps to 200 px, and 200 - 80 gives 120.
    EXPECT_EQ(S.HeadX, 120);
    const auto R = W.BuildGrabberRects();
    // The start grabber lies just left of the trim start and the end grabber just right of the
    // kept part. The 20 px head square is centred on the head.
    EXPECT_EQ(R.TrimStart, QRect(16 + 80 - 16, 22, 16, 16));
    EXPECT_EQ(R.TrimEnd, QRect(16 + 80 + 280, 22, 16, 16));
    EXPECT_EQ(R.Head, QRect(16 + 80 + 120 - 10, 20, 20, 20));

    // A trim start between pixels: the head counts from its whole pixel.
    W.SetBaseTimes(30000, 15000); // head at 200.0 px
    W.SetTrim(29000, 0);          // trim start at 13.3 px
    const auto F = W.BuildScrubPos();
    // Offset 1000 of 30000 is 13.3 px, truncated to 13. HeadX is 200 - 13 = 187, so the head rect
    // still lands on the whole pixel 216.
    EXPECT_EQ(F.TrimStartX, 13);
    EXPECT_EQ(F.HeadX, 187);
    EXPECT_EQ(W.BuildGrabberRects().Head.left(), 16 + 200 - 10);
}

TEST_F(PlayHead, PaintsBarKeptAndPlayedParts) {
    W.SetBaseTimes(10000, 5000);
    W.SetTrim(8000, 1000); // kept from x 96 to 375, head at x 216
    // Row 30 crosses the bar, so every sampled pixel is bar, kept or played fill.
    auto ColourAt = [&](int X) { return W.grab().toImage().pixelColor(X, 30); };
    EXPECT_EQ(ColourAt(50), W.BarColor);
    EXPECT_EQ(ColourAt(150), W.KeptColor);
    EXPECT_EQ(ColourAt(300), W.KeptColor);
    EXPECT_EQ(ColourAt(390), W.BarColor);
    W.IsPlaying = true;
    // While playing, the kept part left of the head at x 216 takes the played colour and the part
    // right of it stays kept.
    EXPECT_EQ(ColourAt(150), W.PlayedColor);
    EXPECT_EQ(ColourAt(300), W.KeptColor);
}

TEST_F(PlayHead, ClickOnTheBarSeeksThere) {
    W.SetBaseTimes(10000, 10000);
    W.SetTrim(0, 0);
    QSignalSpy Moved(&W, &PlayHeadWidget::ScrubBarMoved);
    Press({216, 30});
    ASSERT_EQ(Moved.count(), 1);
    // x 216 is 200 px into the bar, which is offset 5000. The signal emits 10000 - 5000 = 5000.
    EXPECT_EQ(Moved.at(0).at(0).toInt(), 5000);
    EXPECT_EQ(W.HeadPos, 5000);
    Release({216, 30});
    Press({216, 5});  // above the bar
    // Neither press lands on the bar: y 5 is above it and x 420 is past its last pixel, 415.
    Press({420, 30}); // right margin
    EXPECT_EQ(Moved.count(), 1);
}

TEST_F(PlayHead, HoverShowsTimeToTheOutPointInsideTheTrim) {
    W.SetBaseTimes(10000, 10000);
    W.SetTrim(0, 0);
    Move({216, 30});
    EXPECT_EQ(W.HoverX, 216);
    EXPECT_EQ(W.HoverTime, 5000);
    EXPECT_EQ(W.HoverText(), "00:00:05");
    W.SetTrim(0, 6000); // trim end at clip offset 4000
    // With the trim end moved to offset 4000, the hover at 5000 falls outside the trim, so the
    // text gains the "Abs" prefix.
    EXPECT_EQ(W.HoverText(), "Abs 00:00:05");
    W.grab(); // paints the hover text without trouble
    Move({216, 5});
    EXPECT_EQ(W.HoverX, -1);
    EXPECT_EQ(W.HoverTime, 0);
}

TEST_F(PlayHead, HoverTextIsDrawnWholeInsideTheWidget) {
    W.SetBaseTimes(10000, 10000);
    W.SetTrim(0, 3000); // the right end reads "Abs ..."
    const QFontMetrics Metrics(ProgramFont(7));
    for (const int X : {17, 216, 414}) { // the bar's first pixel, its middle, its last
        Move({X, 30});
        const QString Text = W.HoverText();
        // Columns holding the text's white ink, above the bar.
        const QImage Shot = W.grab().toImage();
        // Left and Right close in on the outermost near-white columns above the bar. If they stay
        // crossed, no text was drawn.
        int Left = Shot.width(), Right = -1;
        for (int Y = 0; Y < W.BarTop - 2; ++Y)
            for (int Column = 0; Column < Shot.width(); ++Column)
                if (qGray(Shot.pixel(Column, Y)) >= 250) {
                    Left = std::min(Left, Column);
                    Right = std::max(Right, Column);
                }
        ASSERT_GE(Right, Left) << X;
        // The ink must be at least as wide as the text's bounding box, less one pixel, so text at
        // the bar's ends is not clipped by the widget's edges.
        EXPECT_GE(Right - Left + 1, Metrics.boundingRect(Text).width() - 1) << X << " " << Text.toStdString();
    }
}

TEST_F(PlayHead, DraggedHeadStaysInsideTheTrimAndStopsOnRelease) {
    W.SetBaseTimes(10000, 8000); // head at clip offset 2000: square from x 86 to 105
    W.SetTrim(8000, 1000);       // trim 2000 .. 9000; its start grabber ends at x 95
    QSignalSpy Moved(&W, &PlayHeadWidget::ScrubBarMoved);
    // x 100 lies inside the head square (86 to 105) but past the start grabber's last pixel, 95,
    // so the press grabs the head and emits nothing.
    Press({100, 30});
    EXPECT_TRUE(W.GrabbedHead);
    EXPECT_EQ(Moved.count(), 0);
    Move({216, 30}, Qt::LeftButton);
    Move({410, 30}, Qt::LeftButton);
    Move({20, 30}, Qt::LeftButton);
    ASSERT_EQ(Moved.count(), 3);
    EXPECT_EQ(Moved.at(0).at(0).toInt(), 5000);
    // x 410 lies past the trim end at x 376, so the head stops at offset 9000, which emits 1000.
    EXPECT_EQ(Moved.at(1).at(0).toInt(), 1000); // stopped at the trim end
    // x 20 lies before the trim start, so the head stops at offset 2000, which emits 8000.
    EXPECT_EQ(Moved.at(2).at(0).toInt(), 8000); // stopped at the trim start
    EXPECT_EQ(W.HeadPos, 2000);
    Release({20, 30});
    EXPECT_FALSE(W.GrabbedHead);
    Move({216, 30});
    EXPECT_EQ(Moved.count(), 3);
}

TEST_F(PlayHead, DragWhoseReleaseWentElsewhereEndsAtTheNextMove) {
    W.SetBaseTimes(10000, 8000); // head square from x 86 to 105
    W.SetTrim(8000, 1000);
    QSignalSpy Moved(&W, &PlayHeadWidget::ScrubBarMoved);
    Press({100, 30});
    ASSERT_TRUE(W.GrabbedHead);
    // A context menu took the mouse and with it the release: merely hovering
    // over the bar afterwards must not seek, and time codes move the head again.
    Move({216, 30});
    Move({300, 30});
    EXPECT_EQ(Moved.count(), 0);
    EXPECT_FALSE(W.GrabbedHead);
    EXPECT_EQ(W.HoverX, 300);
}

TEST_F(PlayHead, GrabbersStartNoSeekAndDoNotMove) {
    W.SetBaseTimes(10000, 5000);
    W.SetTrim(8000, 1000);
    QSignalSpy Moved(&W, &PlayHeadWidget::ScrubBarMoved);
    const auto R = W.BuildGrabberRects();
    Press(R.TrimStart.center());
    EXPECT_TRUE(W.GrabbedStart);
    // Dragging a grabber leaves the trim unchanged; only the context menu's items move it.
    Move({300, 30}, Qt::LeftButton);
    Release({300, 30});
    // The top-left corner counts as inside the end grabber's rect.
    Press(R.TrimEnd.topLeft());
    EXPECT_TRUE(W.GrabbedEnd);
    Move({100, 30}, Qt::LeftButton);
    Release({100, 30});
    EXPECT_EQ(Moved.count(), 0);
    EXPECT_EQ(W.TrimStart, 2000);
    EXPECT_EQ(W.TrimEnd, 9000);
    EXPECT_FALSE(W.GrabbedStart || W.GrabbedEnd || W.GrabbedHead);
}

TEST_F(PlayHead, ZeroRunningTimeIgnoresClicksAndDraws) {
    QSignalSpy Moved(&W, &PlayHeadWidget::ScrubBarMoved);
    // With TRT still 0 the bar maps no times, so neither the press nor the move emits.
    Press({216, 30});
    Move({216, 30});
    EXPECT_EQ(Moved.count(), 0);
    EXPECT_FALSE(W.grab().isNull());
    // A 20 px width leaves less than the two 16 px margins, so there is no bar; the paint must
    // still succeed.
    W.resize(20, 40); // no bar at all
    W.SetBaseTimes(1000, 0);
    Press({10, 30});
    EXPECT_EQ(Moved.count(), 0);
    EXPECT_FALSE(W.grab().isNull());
}

TEST_F(PlayHead, ArrowKeysSeekAndNoKeyReachesTheParent) {
    struct Parent : QWidget {
        int Keys = 0;
        void keyPressEvent(QKeyEvent*) override { ++Keys; }
    } Outer;
    auto* Inner = new PlayHeadWidget(&Outer);
    QSignalSpy Left(Inner, &PlayHeadWidget::SeekLeft);
    QSignalSpy Right(Inner, &PlayHeadWidget::SeekRight);
    // Key_A and Key_Up emit nothing, yet they too must not reach Outer, so the widget consumes
    // every key.
    for (int Key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_A, Qt::Key_Up}) {
        QKeyEvent Event(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(Inner, &Event);
    }
    EXPECT_EQ(Left.count(), 1);
    EXPECT_EQ(Right.count(), 2);
    EXPECT_EQ(Outer.Keys, 0);
}

TEST_F(PlayHead, ContextMenuOffersItemsAtTheClickedTime) {
    W.SetBaseTimes(10000, 10000);
    W.SetTrim(0, 0);
    QStringList Texts;
    bool SeekEnabled = true;
    ContextMenu({216, 30}, [&](QMenu& Menu) {
        for (QAction* A : Menu.actions())
            Texts << (A->isSeparator() ? "-" : A->text());
        SeekEnabled = ActionNamed(Menu, "Seek here")->isEnabled();
        // The first entry is the hover text shown as a disabled title.
        EXPECT_FALSE(Menu.actions().at(0)->isEnabled());
    });
    EXPECT_EQ(Texts, QStringList({"Abs 00:00:05", "-", "Set trim start here", "Set trim end here", "Reset trim", "-",
                                  "Seek here", "-", "Create goto here", "Create countdown here"}));
    // Seek is offered only while playing and only for a time inside the trim.
    EXPECT_FALSE(SeekEnabled); // not playing

    W.IsPlaying = true;
    ContextMenu({216, 30}, [&](QMenu& Menu) { SeekEnabled = ActionNamed(Menu, "Seek here")->isEnabled(); });
    EXPECT_TRUE(SeekEnabled);
    // The margins lie outside the clip, so outside the trim range.
    for (const QPoint Margin : {QPoint(2, 30), QPoint(430, 30)}) {
        ContextMenu(Margin, [&](QMenu& Menu) { SeekEnabled = ActionNamed(Menu, "Seek here")->isEnabled(); });
        EXPECT_FALSE(SeekEnabled) << Margin.x();
    }
    W.SetTrim(0, 6000); // 5000 now lies after the trim end
    ContextMenu({216, 30}, [&](QMenu& Menu) { SeekEnabled = ActionNamed(Menu, "Seek here")->isEnabled(); });
    EXPECT_FALSE(SeekEnabled);
}

TEST_F(PlayHead, ContextMenuItemsEmitUnitTimePositions) {
    W.SetBaseTimes(10000, 10000);
    W.SetTrim(0, 0);
    W.IsPlaying = true;
    QSignalSpy Start(&W, &PlayHeadWidget::TrimStartMoved);
    QSignalSpy End(&W, &PlayHeadWidget::TrimEndMoved);
    QSignalSpy Reset(&W, &PlayHeadWidget::ResetTrim);
    QSignalSpy Seek(&W, &PlayHeadWidget::ScrubBarMoved);
    QSignalSpy Goto(&W, &PlayHeadWidget::NewGoto);
    QSignalSpy Countdown(&W, &PlayHeadWidget::NewCountdown);
    auto Choose = [&](QPoint P, const char* Item) {
        ContextMenu(P, [&](QMenu& Menu) { ActionNamed(Menu, Item)->trigger(); });
    };
    // x 96 is 80 px into the bar, which is offset 2000; the signal emits 10000 - 2000 = 8000.
    Choose({96, 30}, "Set trim start here"); // clip offset 2000
    EXPECT_EQ(W.TrimStart, 2000);
    Choose({376, 30}, "Set trim end here"); // clip offset 9000
    EXPECT_EQ(W.TrimEnd, 9000);
    Choose({216, 30}, "Seek here");
    EXPECT_EQ(W.HeadPos, 5000);
    Choose({216, 30}, "Reset trim");
    Choose({136, 30}, "Create goto here");
    // x 6 lies in the left margin and clamps to offset 0, which emits 10000.
    Choose({6, 30}, "Create countdown here"); // in the margin: the clip start
    ASSERT_EQ(Start.count(), 1);
    EXPECT_EQ(Start.at(0).at(0).toInt(), 8000);
    ASSERT_EQ(End.count(), 1);
    EXPECT_EQ(End.at(0).at(0).toInt(), 1000);
    ASSERT_EQ(Seek.count(), 1);
    EXPECT_EQ(Seek.at(0).at(0).toInt(), 5000);
    EXPECT_EQ(Reset.count(), 1);
    ASSERT_EQ(Goto.count(), 1);
    // x 136 is offset 3000, which emits 7000.
    EXPECT_EQ(Goto.at(0).at(0).toInt(), 7000);
    ASSERT_EQ(Countdown.count(), 1);
    EXPECT_EQ(Countdown.at(0).at(0).toInt(), 10000);

    // Trims from the margins stay on the clip: no position beyond either end.
    Choose({2, 30}, "Set trim start here");
    EXPECT_EQ(W.TrimStart, 0);
    Choose({430, 30}, "Set trim end here");
    EXPECT_EQ(W.TrimEnd, 10000);
    Choose({430, 30}, "Create goto here");
    ASSERT_EQ(Start.count(), 2);
    EXPECT_EQ(Start.at(1).at(0).toInt(), 10000);
    ASSERT_EQ(End.count(), 2);
    EXPECT_EQ(End.at(1).at(0).toInt(), 0);
    ASSERT_EQ(Goto.count(), 2);
    EXPECT_EQ(Goto.at(1).at(0).toInt(), 0);
}
