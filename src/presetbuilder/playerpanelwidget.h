#pragma once
// One player of the preset builder's working preset: its number, what the
// asset on its canvas is (file, running time, audio, resolution, codecs) and
// the "Analog XLR" box that routes its audio to the unit's analog output.
// The builder keeps at most one box checked (PresetBuilder::OnXLRChanged).

#include "ui_playerpanelwidget.h"

#include "TamselEnums.h"
#include "TamselRecords.h"

#include <QString>
#include <QWidget>

class MetadataCache;

// The info text of a panel: rich text in which the metadata's own strings
// show as written.
QString AssetInfoText(const Tamsel::AssetMetadata& Metadata);

class PlayerPanelWidget : public QWidget {
    Q_OBJECT

public:
    // Canvas is the canvas whose asset the panel describes (null for every
    // player of a canvas but its first); it is read only here. Without a
    // cache, a canvas, an asset or its metadata the panel is disabled.
    PlayerPanelWidget(Tamsel::Player PlayerBit, MetadataCache* Cache, Tamsel::CanvasInfo* Canvas);

    Ui::PlayerPanelUI ui;
    const Tamsel::Player PlayerBit;
    // Read only while the panel is built; it may point into a preset the
    // builder has replaced since.
    Tamsel::CanvasInfo* const Canvas;

signals:
    // The XLR box became checked.
    void XLRChanged(PlayerPanelWidget* Us);
};
