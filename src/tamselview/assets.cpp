// The asset table of a unit view: the unit's assets with their state and
// media figures, deleting them, importing files through the import browser,
// choosing the unit's asset folder, and the first metadata scan while the
// loading dialog is shown.

#include "tamselview.h"

#include "assetbrowser.h"
#include "core/assetpaths.h"
#include "core/displaytext.h"
#include "core/log.h"
#include "core/metadatastore.h"
#include "core/timepositions.h"
#include "shell/loadingdialog.h"
#include "tamselview/placedrow.h"

#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <iostream>

namespace {

// Texts of the states a unit reports; others (INVALID, or a newer unit's
// own) show no text.
const std::unordered_map<Tamsel::AssetState, QString> AssetStateNames = {
    {Tamsel::TAMSEL_ASSETSTATE_READY, "Ready"},
    {Tamsel::TAMSEL_ASSETSTATE_INGESTING, "Ingesting"},
    {Tamsel::TAMSEL_ASSETSTATE_ERROR, "ERROR"},
    {Tamsel::TAMSEL_ASSETSTATE_PROCESSING, "Processing"},
};

// Mebibytes below 2^30 bytes, gibibytes from there, with two decimals.
QString FileSizeText(int64_t Bytes) {
    constexpr int64_t GiB = int64_t(1) << 30;
    if (Bytes < GiB)
        return QString::number(static_cast<double>(Bytes) / (1 << 20), 'f', 2) + "MiB";
    return QString::number(static_cast<double>(Bytes) / GiB, 'f', 2) + "GiB";
}

// The nine cells of an asset's row; the media figures stay empty without
// metadata.
QStringList RowTexts(const Tamsel::Asset& Asset, const Tamsel::AssetMetadata* Meta) {
    const AssetPaths::SplitPath Path = AssetPaths::Split(Asset.FullPath);
    const auto State = AssetStateNames.find(Asset.Status);
    QStringList Texts{DisplayText::FromUnit(Path.Name), State != AssetStateNames.end() ? State->second : QString(),
                      DisplayText::FromUnit(Path.Folder)};
    if (!Meta)
        return Texts << QString() << FileSizeText(Asset.TotalSize) << QString() << QString() << QString() << QString();
    QString Codec = DisplayText::FromUnit(Meta->VideoFormat);
    if (!Meta->AudioFormat.empty())
        Codec += "/" + DisplayText::FromUnit(Meta->AudioFormat);
    return Texts << TimePositions::ClockText(Meta->Duration) << FileSizeText(Asset.TotalSize)
                 << QString("%1x%2@%3").arg(Meta->Resolution.Width).arg(Meta->Resolution.Height).arg(Meta->FPS) << Codec
                 << QString::number(Meta->ASampleRate) << QString::number(Meta->AChannels);
}

// Each row keeps its asset's full path as the unit spells it, byte for byte.
constexpr int FullPathRole = Qt::UserRole;

// An asset's row. A long name is cut short in its cell; the tip shows the
// whole path, made only when asked for (a refill builds thousands of rows).
// The row remembers what of its asset its texts show, so that a refill redoes
// only the rows whose asset changed.
class AssetRow : public PlacedRow {
public:
    explicit AssetRow(const QByteArray& FullPath) : FullPath(FullPath) {}

    QVariant data(int Column, int Role) const override {
        if (Column == 0 && Role == FullPathRole)
            return FullPath;
        if (Column == 0 && Role == Qt::ToolTipRole)
            return DisplayText::AsToolTip(DisplayText::FromUnit(FullPath.toStdString()));
        return QTreeWidgetItem::data(Column, Role);
    }

    const QByteArray FullPath;

    // Shows Asset, reading its metadata from Cache unless the row shows that
    // asset already. Metadata that could not be read are asked for again.
    void Show(const Tamsel::Asset& Asset, MetadataCache& Cache) {
        if (Shown && Asset.Status == Status && Asset.TotalSize == TotalSize && Asset.Checksum == Checksum &&
            (HasMetadata || !MetadataStore::Cacheable(Asset)))
            return;
        const auto Meta = Cache.LookupAsset(Asset);
        SetTexts(RowTexts(Asset, Meta.get()));
        Shown = true;
        Status = Asset.Status;
        TotalSize = Asset.TotalSize;
        Checksum = Asset.Checksum;
        HasMetadata = Meta != nullptr;
    }

private:
    bool Shown = false;
    Tamsel::AssetState Status = Tamsel::TAMSEL_ASSETSTATE_INVALID;
    int64_t TotalSize = 0;
    std::string Checksum;
    bool HasMetadata = false;
};

// Watch paths compare without their trailing separators.
std::string WithoutTrailing(std::string Path, char Separator) {
    while (!Path.empty() && Path.back() == Separator)
        Path.pop_back();
    return Path;
}

// Makes the chosen folders the unit's watch folders. The old ones go only
// once a chosen one is watched, so a refused folder never leaves the unit
// without any, and a chosen folder that is watched already stays.
void WatchChosenFolders(const std::string& GUID, const QStringList& Chosen) {
    if (Chosen.isEmpty() || !SessionManager::Instance)
        return;
    auto Handle = SessionManager::Instance->GetSessionByGUID(GUID);
    if (!Handle || !Handle->Session)
        return;
    Tamsel::Session* Session = Handle->Session;
    std::vector<std::string> Old;
    if (Session->GetWatchPaths(Old) != Tamsel::TAMSEL_STATUS_OK) {
        TLOG_ERROR << "Unable to fetch watch paths!";
        return;
    }
    const char Separator = AssetPaths::Separator(Session->GetHostOS()).toLatin1();
    std::vector<std::string> Keep;
    bool Watched = false;
    for (const QString& Folder : Chosen) {
        const std::string Path = AssetPaths::PathBytes(Folder);
        Keep.push_back(WithoutTrailing(Path, Separator));
        const bool Already = std::any_of(
            Old.begin(), Old.end(), [&](const std::string& O) { return WithoutTrailing(O, Separator) == Keep.back(); });
        if (Already || Session->AddWatchPath(Path) == Tamsel::TAMSEL_STATUS_OK)
            Watched = true;
        else
            TLOG_ERROR << "Unable to add watch path " << Path;
    }
    if (!Watched) {
        TLOG_ERROR << "No chosen folder could be watched; the watch paths stay as they were";
        return;
    }
    for (const std::string& O : Old) {
        if (std::find(Keep.begin(), Keep.end(), WithoutTrailing(O, Separator)) != Keep.end())
            continue;
        if (Session->DeleteWatchPath(O) != Tamsel::TAMSEL_STATUS_OK)
            TLOG_ERROR << "Unable to delete watch path " << O;
    }
}

} // namespace

void TamselView::AcceptAssets(const std::vector<Tamsel::Asset>& Assets) {
    QTreeWidget* Table = AssetsView;
    const int Scroll = Table->verticalScrollBar()->value();

    // Every ingest step refills the table: a row stays with its asset, so the
    // operator's rows stay selected, and only what changed costs anything
    // (painting too: the tree repaints the rows that changed).
    // The rows are matched to the assets in order, which holds as long as the
    // unit keeps the order of its list; past the first difference, by path.
    const int Count = Table->topLevelItemCount();
    QHash<QByteArray, AssetRow*> Rest;
    bool InStep = true;
    int Next = 0;
    QList<PlacedRow*> Rows;
    Rows.reserve(static_cast<int>(Assets.size()));
    for (const Tamsel::Asset& Asset : Assets) {
        AssetRow* Row = nullptr;
        if (InStep && Next < Count) {
            auto* Candidate = dynamic_cast<AssetRow*>(Table->topLevelItem(Next));
            const QByteArray Path = QByteArray::fromRawData(Asset.FullPath.data(), int(Asset.FullPath.size()));
            if (Candidate && Candidate->FullPath == Path) {
                Row = Candidate;
                ++Next;
            } else {
                InStep = false;
                for (int I = Next; I < Count; ++I)
                    if (auto* Other = dynamic_cast<AssetRow*>(Table->topLevelItem(I)))
                        Rest.insert(Other->FullPath, Other);
            }
        }
        if (!Row && !InStep)
            Row = Rest.take(QByteArray::fromRawData(Asset.FullPath.data(), int(Asset.FullPath.size())));
        if (!Row) // also for a path listed twice: the first took the row
            Row = new AssetRow(QByteArray::fromStdString(Asset.FullPath));
        Row->Show(Asset, Cache);
        Rows << Row;
    }
    PlacedRow::Place(Table, Rows);

    Browser->UpdateIngestProgress(Assets);
    UpdateAssetsLabel(Assets);
    const QPointer<TamselView> Alive(this);
    QCoreApplication::processEvents();
    if (!Alive)
        return;
    Table->verticalScrollBar()->setValue(Scroll);
}

void TamselView::UpdateAssetsLabel(const std::vector<Tamsel::Asset>& Assets) {
    AssetsLabel->setText(Assets.empty() ? QString("<b><font color=\"red\">No assets</font></b>")
                                        : QString("<b>%1</b> assets detected").arg(Assets.size()));
}

void TamselView::InitialAssetScan(LoadingDialog* Dialog) {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    std::vector<Tamsel::Asset> Assets;
    if (Handle.Session->GetAssets(Assets) != Tamsel::TAMSEL_STATUS_OK)
        return;
    // The view is not in the main window yet: the events processed here
    // cannot close it.
    Dialog->UI.PBar->show();
    Dialog->Total = static_cast<int>(Assets.size());
    Dialog->UpdateProgress();
    for (const Tamsel::Asset& Asset : Assets) {
        ++Dialog->Current;
        Dialog->UpdateProgress();
        Cache.LookupAsset(Asset); // fills the cache for the first refill
    }
}

void TamselView::OnAssetImportClicked() {
    Browser->show();
    Browser->raise();
}

void TamselView::OnAssetDeleteClicked() {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    // By the row's own path: one rebuilt from its texts may name another asset.
    std::vector<std::string> Paths;
    for (const QTreeWidgetItem* Row : AssetsView->selectedItems()) {
        const std::string Path = Row->data(0, FullPathRole).toByteArray().toStdString();
        Log::PlainLine(std::cout) << "Marking asset \"" << Path << "\" for deletion";
        Paths.insert(Paths.begin(), Path);
    }
    for (const std::string& Path : Paths)
        if (Handle.Session->DeleteAsset(Path) != Tamsel::TAMSEL_STATUS_OK)
            Log::PlainLine(std::cerr) << "Warning: Failed to delete asset \"" << Path << "\"!";
}

void TamselView::OnAssetToggleClicked() {
    const bool Expanded = AssetsExpanded;
    PanelSplit->setStretchFactor(1, Expanded ? 1 : 0);
    PanelSplit->setStretchFactor(0, Expanded ? 0 : 1);
    PresetsGridWidget->setVisible(Expanded);
    PropertiesTabs->setVisible(Expanded);
    ToggleAssetsViewButton->setIcon(QIcon(Expanded ? ":icons/next.png" : ":icons/prev.png"));
    for (int Tab = 1; Tab < GCTabs->count(); ++Tab)
        GCTabs->setTabEnabled(Tab, Expanded);
    AssetsExpanded = !Expanded;
}

void TamselView::OnSetAssetsFolderClicked() {
    auto* Chooser = new AssetBrowser(GUID, false, true);
    // A window of its own that goes with the main window: left open, it would
    // keep the program running once the main window is closed. It does not go
    // with the view, and works on when its tab is closed.
    if (QWidget* Main = window(); Main != this)
        Chooser->setParent(Main, Chooser->windowFlags() | Qt::Window);
    Chooser->setWindowTitle("Choose Assets Folder");
    // Closed by its frame it would go on polling the unit, hidden, for good.
    Chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(Chooser, &AssetBrowser::CloseClicked, Chooser, &QObject::deleteLater);
    // The chooser may outlive the view: it holds the GUID, not the view.
    connect(Chooser, &AssetBrowser::ItemsChosen, Chooser, [Chooser, GUID = GUID](const QStringList& Paths) {
        WatchChosenFolders(GUID, Paths);
        Chooser->deleteLater();
    });
    Chooser->show();
}
