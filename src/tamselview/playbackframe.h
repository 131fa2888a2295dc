#pragma once
// The now-playing table of a unit view: one row per player (P1 to P4) showing
// which playing preset occupies it, the time left before its out point and
// the players of its canvas. A click selects the row's preset on the unit; a
// time typed into the Time cell seeks the preset there.

#include "TamselRecords.h"

#include <QWidget>

#include <string>
#include <unordered_map>
#include <vector>

class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

class PlaybackFrame : public QWidget {
    Q_OBJECT

public:
    using TimeCodeMap = std::unordered_map<int, Tamsel::TimeCode>;
    using PresetStateMap = std::unordered_map<int, Tamsel::PresetState>;

    PlaybackFrame(QWidget* Parent, const std::string& GUID);
    ~PlaybackFrame() override;

    // Fills the rows of the players that playing presets use and empties the others.
    void SetTimeCodes(const TimeCodeMap& TimeCodes, const std::vector<Tamsel::Preset>& Presets,
                      const PresetStateMap& States);
    // Whether the table (or the editor of one of its cells) has the keyboard focus.
    virtual bool HasFocus();

    std::string GUID;
    QVBoxLayout* Layout;
    QTableWidget* Table;

public slots:
    void OnCellClicked(QTableWidgetItem* Item);
    void OnCellActivated(QTableWidgetItem* Item);
};
