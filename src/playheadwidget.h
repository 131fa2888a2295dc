#pragma once
// The scrub and trim bar of a unit view. It keeps the shown clip's positions
// as clip offsets (milliseconds from the clip start) and emits unit time
// positions (milliseconds before the clip end); it never talks to a unit.

#include <QColor>
#include <QRect>
#include <QWidget>

#include <cstdint>

class QMenu;
class QPainter;

class PlayHeadWidget : public QWidget {
    Q_OBJECT

public:
    explicit PlayHeadWidget(QWidget* Parent = nullptr);
    ~PlayHeadWidget() override;

    void SetTRT(int TRT);
    // Position is a unit time position: the head goes to clip offset TRT - Position.
    void SetBaseTimes(int TRT, int Position);
    // Start and End are unit time positions (a preset's InPosition and OutPosition).
    void SetTrim(int Start, int End);

    // Pixel geometry of the current state.
    struct ScrubPos {
        int TrimStartX; // trim start from the bar's left edge
        int KeptWidth;  // from trim start to trim end
        int HeadX;      // head from the trim start
    };
    struct GrabberRects {
        QRect TrimStart;
        QRect TrimEnd;
        QRect Head;
    };
    QRect BuildBarDimensions() const;
    ScrubPos BuildScrubPos() const;
    GrabberRects BuildGrabberRects() const;
    // Text shown above the bar at HoverX: time to the out point inside the
    // trimmed range, "Abs " and the time to the clip end outside it.
    QString HoverText() const;

    // Geometry; never changes after construction.
    const int BarHeight = 12;
    const int GrabberSize = 16;
    const int HeadSize = 20;
    const int Margin = 16;
    const int BarTop = 24;
    const int BottomMargin = 4;

    int TRT = 0;       // total running time of the shown clip, ms
    int HeadPos = 0;   // clip offset
    int TrimStart = 0; // clip offset
    int TrimEnd = 0;   // clip offset
    int HoverTime = 0; // unit time position under the mouse, 0 when none
    int HoverX = -1;   // x of the mouse over the bar, -1 when none
    bool GrabbedStart = false;
    bool GrabbedEnd = false;
    bool GrabbedHead = false; // the head follows the mouse; time codes leave it alone
    bool IsPlaying = false;   // written by the unit view

    QColor PlayedColor{"#AE602C"};
    QColor KeptColor{"#949494"};
    QColor BarColor{"#19232D"};
    QColor OutlineColor{"#824821"};
    QColor TextColor{"#ffffff"};

public slots:
    void OnRightClick(const QPoint& LocalPos);

signals:
    void ScrubBarMoved(int32_t NewHead);
    void TrimStartMoved(int32_t NewStart);
    void TrimEndMoved(int32_t NewEnd);
    void NewGoto(int32_t TimeMS);
    void NewCountdown(int32_t TimeMS);
    // Sent before the context menu opens and after it closed: its items act
    // on the clip shown when it opened.
    void MenuOpening();
    void MenuClosed();
    void SeekRight();
    void SeekLeft();
    void ResetTrim();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    int BarWidth() const;
    // Clip offset at x; 0 while there is no bar or no clip.
    int ClipOffsetAt(int X) const;
    void ProcessDirectSeek(const QPoint& P);
    void DrawBarPortions();
    void DrawGrabbers();
    void DrawHoverTimeCode();
};
