/*
 * Builds one player panel: a labelled, bordered box with an XLR check box that signals when it
 * becomes checked, and a rich-text summary of the first asset on the given canvas, read through
 * the metadata cache. A panel whose metadata cannot be found is left blank and disabled.
 */
#include "presetbuilder/playerpanelwidget.h"

#include "core/timepositions.h"
#include "metadata_cache.h"

#include "TamselSession.h"

#include <QCheckBox>

#include <memory>

namespace {

const char* const PanelStyle = "#PlayerPanelInternal {\n"
                               "border: 3px solid #AE602C;\n"
                               "border-radius: 4px;\n"
                               "}";

// File and format names are escaped so that characters such as < or & show as text in the
// rich-text label.
QString Escaped(const std::string& Text) {
    return QString::fromStdString(Text).toHtmlEscaped();
}

} // namespace

QString AssetInfoText(const Tamsel::AssetMetadata& Metadata) {
    QString Text = "<i>" + Escaped(Metadata.FilePath) + "</i><br/><br/>";
    Text += "<b>TRT:</b> " + TimePositions::ClockText(Metadata.Duration) + "<br/>";
    Text += "<b>Audio Channels:</b> " + QString::number(Metadata.AChannels) + "<br/>";
    if (Metadata.ASampleRate != 0)
        Text += "<b>Audio Sample Rate:</b> " + QString::number(Metadata.ASampleRate) + "<br/>";
    Text += "<b>Resolution:</b> " + QString::number(Metadata.Resolution.Width) + "x" +
            QString::number(Metadata.Resolution.Height) + "<br/>";
    Text += "<b>Codec:</b> " + Escaped(Metadata.VideoFormat);
    // The audio format follows the video one only when there is audio, as in "h264/aac" with a
    // bold slash.
    if (Metadata.AChannels != 0)
        Text += "<b>/</b>" + Escaped(Metadata.AudioFormat);
    return Text;
}

PlayerPanelWidget::PlayerPanelWidget(Tamsel::Player PlayerBit, MetadataCache* Cache, Tamsel::CanvasInfo* Canvas)
    : QWidget(nullptr), PlayerBit(PlayerBit), Canvas(Canvas) {
    ui.setupUi(this);
    // Only a check emits: the builder's own unchecking of the other panels raises no signal.
    connect(ui.XLRCheck, &QCheckBox::stateChanged, this, [this](int State) {
        if (State != Qt::Unchecked)
            emit XLRChanged(this);
    });
    // The label takes the first number of the player's range; without a range it keeps its
    // designed text.
    const std::unique_ptr<uint32_t[]> Range(Tamsel::GetPlayerRange(PlayerBit));
    if (Range)
        ui.PlayerLabel->setText("Player " + QString::number(Range[0]));
    ui.PlayerPanelInternal->setStyleSheet(PanelStyle);

    std::unique_ptr<Tamsel::AssetMetadata> Metadata;
    if (Cache && Canvas && !Canvas->Assets.empty())
        Metadata = Cache->LookupAsset(Canvas->Assets.front().FullPath);
    if (Metadata) {
        ui.AssetInfoLabel->setText(AssetInfoText(*Metadata));
        return;
    }
    ui.AssetInfoLabel->setText(QString());
    setEnabled(false);
}
