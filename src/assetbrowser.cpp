#include "assetbrowser.h"

#include "core/assetpaths.h"
#include "core/displaytext.h"
#include "core/log.h"
#include "sessionmanager.h"

#include <QIcon>
#include <QKeySequence>
#include <QListWidgetItem>
#include <QSet>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

std::unique_ptr<SessionHandle> HandleFor(const std::string& GUID) {
    return SessionManager::Instance ? SessionManager::Instance->GetSessionByGUID(GUID) : nullptr;
}

bool IsShownBy(const QListWidgetItem* Row, const QString& Filter) {
    return Row->text().contains(Filter, Qt::CaseInsensitive);
}

} // namespace

AssetBrowser::AssetBrowser(const std::string& GUID, bool InternalOnly, bool FoldersOnly)
    : QWidget(nullptr), GUID(GUID), InternalOnly(InternalOnly), FoldersOnly(FoldersOnly) {
    ui.setupUi(this);
    {
        auto Handle = HandleFor(GUID);
        if (!Handle)
            return;
        if (!Handle->Session) {
            TLOG_ERROR << "Unable to get session for GUID " << GUID;
            return;
        }
        HostOS = Handle->Session->GetHostOS();
    }

    setWindowIcon(QIcon(":icons/icon.png"));
    ui.IngestProgressBar->hide();

    connect(ui.CloseButton, &QPushButton::clicked, this, &AssetBrowser::OnCloseClicked);
    auto* Poll = new QTimer(this);
    connect(Poll, &QTimer::timeout, this, &AssetBrowser::RefreshAll);
    connect(new QShortcut(QKeySequence(Qt::Key_Return), this), &QShortcut::activated, this,
            &AssetBrowser::OnReturnPressed);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &AssetBrowser::OnCloseClicked);
    connect(ui.PathChoice, &QLineEdit::returnPressed, this, &AssetBrowser::UpdateAssetsList);
    connect(ui.DriveChoice, QOverload<int>::of(&QComboBox::activated), this, [this] {
        ui.PathChoice->clear();
        UpdateAssetsList();
    });
    connect(ui.AssetBrowserList, &QListWidget::itemDoubleClicked, this, &AssetBrowser::OnItemDoubleClicked);
    connect(ui.SelectButton, &QPushButton::clicked, this, &AssetBrowser::OnSelectClicked);
    connect(ui.PathUpButton, &QPushButton::clicked, this, &AssetBrowser::OnUpClicked);
    connect(ui.FilterBox, &QLineEdit::textChanged, this, &AssetBrowser::OnFilterChanged);

    if (InternalOnly)
        ui.PathChoice->setText(HostOS == "WINDOWS" ? "\\Assets" : "");
    ShownFolder = ui.PathChoice->text();

    RefreshDrives();
    UpdateAssetsList();
    Poll->start(2000);
}

void AssetBrowser::SetPath(const std::string& Drive, const std::string& SubPath) {
    const int Index =
        ui.DriveChoice->findText(QString::fromStdString(Drive), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (Index >= 0)
        ui.DriveChoice->setCurrentIndex(Index);
    ui.PathChoice->setText(QString::fromStdString(SubPath));
    UpdateAssetsList();
}

QString AssetBrowser::GetItemPath(QListWidgetItem* Item) {
    return AssetPaths::ItemPath(HostOS, ui.DriveChoice->currentText(), ui.PathChoice->text(),
                                Item ? Item->text() : QString());
}

void AssetBrowser::RefreshAll() {
    RefreshDrives();
    UpdateAssetsList();
}

void AssetBrowser::RefreshDrives() {
    auto Handle = HandleFor(GUID);
    if (!Handle || !Handle->Session)
        return;
    const QString Remembered = ui.DriveChoice->currentText();

    std::vector<Tamsel::Drive> Drives;
    Tamsel::UnitType Type = Tamsel::TAMSEL_UTYPE_INVALID;
    QStringList Admitted;
    if (Handle->Session->GetDisks(Drives) != Tamsel::TAMSEL_STATUS_OK) {
        TLOG_ERROR << "Unable to fetch drives!";
    } else if (Handle->Session->GetUnitType(Type) != Tamsel::TAMSEL_STATUS_OK) {
        TLOG_ERROR << "Unable to determine unit type!";
    } else {
        for (const Tamsel::Drive& D : Drives)
            if (AssetPaths::AdmitsDrive(Type, HostOS, InternalOnly, D.Mountpoint))
                Admitted << QString::fromStdString(D.Mountpoint);
    }

    // Refilled only when the drives changed, so an open drop-down stays.
    QStringList Current;
    for (int I = 0; I < ui.DriveChoice->count(); ++I)
        Current << ui.DriveChoice->itemText(I);
    if (Current == Admitted)
        return;
    ui.DriveChoice->clear();
    ui.DriveChoice->addItems(Admitted);
    const int Index = Admitted.indexOf(Remembered);
    if (Index >= 0)
        ui.DriveChoice->setCurrentIndex(Index);
}

bool AssetBrowser::KeepsToDrive() {
    const QString Typed = ui.PathChoice->text();
    if (AssetPaths::StaysOnDrive(HostOS, Typed))
        return true;
    TLOG_WARNING << "Refusing the folder \"" << Typed.toStdString() << "\", which leaves the drive; back to \""
                 << ShownFolder.toStdString() << "\"";
    ui.PathChoice->setText(ShownFolder);
    return false;
}

bool AssetBrowser::HasUsableFolder() {
    if (!KeepsToDrive())
        return false;
    if (ui.DriveChoice->currentText().isEmpty()) {
        TLOG_WARNING << "No drive chosen, so no path on the unit";
        return false;
    }
    return true;
}

void AssetBrowser::UpdateAssetsList() {
    auto Handle = HandleFor(GUID);
    if (!Handle || !Handle->Session)
        return;
    if (!KeepsToDrive())
        return;
    // Without a drive nothing can be listed, or chosen from a listing.
    if (ui.DriveChoice->currentText().isEmpty()) {
        FillList({});
        return;
    }
    std::vector<Tamsel::ExternalAsset> Entries;
    if (Handle->Session->GetDiskAssets(Entries, ui.DriveChoice->currentText().toStdString(),
                                       ui.PathChoice->text().toStdString()) != Tamsel::TAMSEL_STATUS_OK)
        return;
    ShownFolder = ui.PathChoice->text();

    std::vector<Entry> Sorted;
    Sorted.reserve(Entries.size());
    for (const Tamsel::ExternalAsset& E : Entries)
        if (E.IsDirectory || !FoldersOnly)
            Sorted.emplace_back(E.Filename, E.IsDirectory);
    // Byte order of the names; folders and files interleave.
    std::stable_sort(Sorted.begin(), Sorted.end(), [](const Entry& A, const Entry& B) { return A.first < B.first; });
    FillList(Sorted);
}

void AssetBrowser::FillList(const std::vector<Entry>& Entries) {
    if (Entries == Listed)
        return;
    Listed = Entries;

    QListWidget* List = ui.AssetBrowserList;
    QSet<QString> Selected;
    for (const QListWidgetItem* Row : List->selectedItems())
        Selected.insert(Row->text());
    List->setUpdatesEnabled(false);
    List->clear();
    const QIcon FolderIcon(":icons/folder.png");
    const QString Filter = ui.FilterBox->text();
    for (const auto& [Name, IsFolder] : Entries) {
        auto* Row = new QListWidgetItem(QString::fromStdString(Name), nullptr, IsFolder ? FolderRow : FileRow);
        Row->setToolTip(DisplayText::AsToolTip(Row->text())); // for a name cut short
        if (IsFolder)
            Row->setIcon(FolderIcon);
        List->addItem(Row);
        if (Selected.contains(Row->text()))
            Row->setSelected(true);
        if (!IsShownBy(Row, Filter))
            Row->setHidden(true);
    }
    List->setUpdatesEnabled(true);
}

void AssetBrowser::OnUpClicked() {
    const QString Path = ui.PathChoice->text();
    const int Last = Path.lastIndexOf(AssetPaths::Separator(HostOS));
    if (Last < 0)
        return;
    ui.PathChoice->setText(Path.left(Last));
    UpdateAssetsList();
}

void AssetBrowser::OnItemDoubleClicked(QListWidgetItem* Item) {
    if (Item->type() == FolderRow) {
        ui.PathChoice->setText(ui.PathChoice->text() + AssetPaths::Separator(HostOS) + Item->text());
        UpdateAssetsList();
    } else if (Item->type() == FileRow) {
        OnSelectClicked();
    }
}

void AssetBrowser::OnReturnPressed() {
    if (ui.PathChoice->hasFocus())
        UpdateAssetsList();
    else
        OnSelectClicked();
}

void AssetBrowser::OnSelectClicked() {
    if (!HasUsableFolder())
        return;
    QStringList Paths;
    for (QListWidgetItem* Row : ui.AssetBrowserList->selectedItems()) {
        if (Row->type() != FileRow && !FoldersOnly)
            continue;
        IngestNames.insert(Row->text().toStdString());
        Paths << GetItemPath(Row);
    }
    if (Paths.isEmpty() && FoldersOnly)
        Paths << GetItemPath(nullptr);
    emit ItemsChosen(Paths);
}

void AssetBrowser::OnFilterChanged(const QString& NewFilter) {
    QListWidget* List = ui.AssetBrowserList;
    for (int I = 0; I < List->count(); ++I) {
        QListWidgetItem* Row = List->item(I);
        const bool Shown = IsShownBy(Row, NewFilter);
        Row->setHidden(!Shown);
        std::cout << "Item " << Row->text().toStdString() << (Shown ? "true" : "false") << std::endl;
    }
}

void AssetBrowser::PerformImport() {
    auto Handle = HandleFor(GUID);
    if (!Handle || !Handle->Session)
        return;
    const QList<QListWidgetItem*> Rows = ui.AssetBrowserList->selectedItems();
    IngestNames.clear();
    if (!HasUsableFolder())
        return;

    std::vector<std::string> WatchPaths;
    if (Handle->Session->GetWatchPaths(WatchPaths) != Tamsel::TAMSEL_STATUS_OK) {
        TLOG_ERROR << "Failed to fetch watch paths!";
        return;
    }
    if (WatchPaths.empty()) {
        TLOG_WARNING << "No watch paths set, ignoring asset import request";
        return;
    }
    for (QListWidgetItem* Row : Rows) {
        if (Row->type() != FileRow)
            continue;
        IngestNames.insert(Row->text().toStdString());
        const std::string Source = GetItemPath(Row).toStdString();
        std::cout << "Ingesting asset at \"" << Source << "\"." << std::endl;
        if (Handle->Session->InstallAsset(Source, WatchPaths.front()) != Tamsel::TAMSEL_STATUS_OK)
            std::cerr << "Error ingesting asset " << Source << std::endl;
    }
}

void AssetBrowser::UpdateIngestProgress(const std::vector<Tamsel::Asset>& Assets) {
    const AssetPaths::IngestProgress Progress = AssetPaths::MeasureIngest(IngestNames, Assets);
    // A failed ingest never completes: it no longer holds the bar.
    for (const std::string& Name : Progress.Failed) {
        if (IngestNames.erase(Name))
            TLOG_WARNING << "Ingest of " << Name << " failed; its progress is no longer shown";
    }
    const int Percent = Progress.Percent();
    if (Percent < 0 || Percent == 100) {
        ui.IngestProgressBar->setValue(Percent < 0 ? 0 : Percent);
        IngestNames.clear();
        ui.IngestProgressBar->hide();
        return;
    }
    ui.IngestProgressBar->setValue(Percent);
    ui.IngestProgressBar->show();
}

void AssetBrowser::OnCloseClicked() {
    hide();
    emit CloseClicked();
}
