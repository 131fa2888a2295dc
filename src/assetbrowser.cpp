#include "assetbrowser.h"

#include "core/assetpaths.h"
#include "core/displaytext.h"
#include "core/log.h"
#include "sessionmanager.h"
#include "shell/wheelguard.h"
#include "shell/windowshortcut.h"

#include <QIcon>
#include <QListWidgetItem>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <set>

namespace {

std::unique_ptr<SessionHandle> HandleFor(const std::string& GUID) {
    return SessionManager::Instance ? SessionManager::Instance->GetSessionByGUID(GUID) : nullptr;
}

bool IsShownBy(const QListWidgetItem* Row, const QString& Filter) {
    return Row->text().contains(Filter, Qt::CaseInsensitive);
}

// A row's or a drive's name as the unit gave it, kept beside the text shown.
constexpr int UnitBytesRole = Qt::UserRole;

QByteArray AsBytes(const std::string& Text) {
    return QByteArray(Text.data(), int(Text.size()));
}

} // namespace

AssetBrowser::AssetBrowser(const std::string& GUID, bool InternalOnly, bool FoldersOnly)
    : QWidget(nullptr), GUID(GUID), InternalOnly(InternalOnly), FoldersOnly(FoldersOnly) {
    ui.setupUi(this);
    // A passing wheel would switch the drive listed, and with it what is chosen.
    GuardSettingsAgainstWheel(this);
    // A window of its own, but never the program's: left open, it must not
    // keep the program running once the main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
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
    connect(new WindowShortcut(Qt::Key_Return, this), &QShortcut::activated, this, &AssetBrowser::OnReturnPressed);
    connect(new WindowShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &AssetBrowser::OnCloseClicked);
    connect(ui.PathChoice, &QLineEdit::returnPressed, this, &AssetBrowser::UpdateAssetsList);
    connect(ui.DriveChoice, QOverload<int>::of(&QComboBox::activated), this, [this] {
        ShowInBox("");
        UpdateAssetsList();
    });
    connect(ui.AssetBrowserList, &QListWidget::itemDoubleClicked, this, &AssetBrowser::OnItemDoubleClicked);
    connect(ui.SelectButton, &QPushButton::clicked, this, &AssetBrowser::OnSelectClicked);
    connect(ui.PathUpButton, &QPushButton::clicked, this, &AssetBrowser::OnUpClicked);
    connect(ui.FilterBox, &QLineEdit::textChanged, this, &AssetBrowser::OnFilterChanged);

    if (InternalOnly)
        ShowInBox(HostOS == "WINDOWS" ? "\\Assets" : "");
    ShownFolder = BoxFolder;

    RefreshDrives();
    UpdateAssetsList();
    Poll->start(2000);
}

void AssetBrowser::SetPath(const std::string& Drive, const std::string& SubPath) {
    const int Index = ui.DriveChoice->findData(AsBytes(Drive), UnitBytesRole);
    if (Index >= 0)
        ui.DriveChoice->setCurrentIndex(Index);
    ShowInBox(SubPath);
    UpdateAssetsList();
}

std::string AssetBrowser::NameOf(const QListWidgetItem* Row) {
    return Row->data(UnitBytesRole).toByteArray().toStdString();
}

std::string AssetBrowser::CurrentDrive() const {
    return ui.DriveChoice->currentData(UnitBytesRole).toByteArray().toStdString();
}

std::string AssetBrowser::ItemBytes(const QListWidgetItem* Item) const {
    return AssetPaths::ItemPath(HostOS, ShownDrive, ShownFolder, Item ? NameOf(Item) : std::string());
}

QString AssetBrowser::GetItemPath(QListWidgetItem* Item) {
    return AssetPaths::PathText(ItemBytes(Item));
}

QList<QListWidgetItem*> AssetBrowser::ChosenRows() const {
    QList<QListWidgetItem*> Rows = ui.AssetBrowserList->selectedItems();
    Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [](const QListWidgetItem* Row) { return Row->isHidden(); }),
               Rows.end());
    return Rows;
}

void AssetBrowser::ShowInBox(const std::string& Folder) {
    BoxFolder = Folder;
    ui.PathChoice->setText(AssetPaths::FolderText(HostOS, Folder));
}

std::string AssetBrowser::FolderInBox() const {
    // Untouched, the box holds the bytes put into it; typed, the parts still
    // as shown keep theirs.
    return AssetPaths::TypedFolder(HostOS, ui.PathChoice->text(), BoxFolder);
}

void AssetBrowser::RefreshAll() {
    RefreshDrives();
    auto Handle = HandleFor(GUID);
    if (!Handle || !Handle->Session)
        return;
    // The drive shown gone (ejected), the drive box holds another: that one
    // is listed from its top, as when the operator picks a drive, and not at
    // a folder of the same name.
    const std::string Gone = ShownDrive;
    if (!Gone.empty() && CurrentDrive() != Gone) {
        const bool Untouched = FolderInBox() == BoxFolder;
        if (!ListFolder(*Handle->Session, ""))
            return;
        TLOG_WARNING << "The drive " << Gone << " is no longer listed; "
                     << (ShownDrive.empty() ? "no drive is left" : "showing the top folder of " + ShownDrive);
        if (Untouched)
            ShowInBox(ShownFolder);
        return;
    }
    // The folder shown, not the box: the operator may be typing in it.
    ListFolder(*Handle->Session, ShownFolder);
}

void AssetBrowser::RefreshDrives() {
    auto Handle = HandleFor(GUID);
    if (!Handle || !Handle->Session)
        return;
    const QByteArray Remembered = AsBytes(CurrentDrive());

    std::vector<Tamsel::Drive> Drives;
    Tamsel::UnitType Type = Tamsel::TAMSEL_UTYPE_INVALID;
    std::string Failure;
    if (Handle->Session->GetDisks(Drives) != Tamsel::TAMSEL_STATUS_OK)
        Failure = "Unable to fetch drives!";
    else if (Handle->Session->GetUnitType(Type) != Tamsel::TAMSEL_STATUS_OK)
        Failure = "Unable to determine unit type!";
    // A unit that does not answer (off the network for a moment) keeps the
    // drive chosen and the list shown; the poll would repeat the failure.
    if (!Failure.empty()) {
        if (Failure != FailedDrives)
            TLOG_ERROR << Failure;
        FailedDrives = Failure;
        return;
    }
    FailedDrives.clear();
    QList<QByteArray> Admitted;
    for (const Tamsel::Drive& D : Drives)
        if (AssetPaths::AdmitsDrive(Type, HostOS, InternalOnly, D.Mountpoint))
            Admitted << AsBytes(D.Mountpoint);

    // Refilled only when the drives changed, so an open drop-down stays.
    QList<QByteArray> Current;
    for (int I = 0; I < ui.DriveChoice->count(); ++I)
        Current << ui.DriveChoice->itemData(I, UnitBytesRole).toByteArray();
    if (Current == Admitted)
        return;
    ui.DriveChoice->clear();
    for (const QByteArray& Mount : Admitted)
        ui.DriveChoice->addItem(DisplayText::FromUnit(Mount.toStdString()), Mount);
    const int Index = Admitted.indexOf(Remembered);
    if (Index >= 0)
        ui.DriveChoice->setCurrentIndex(Index);
}

bool AssetBrowser::HasUsableFolder() {
    if (ItemBytes(nullptr).empty()) {
        TLOG_WARNING << "No drive chosen, so no path on the unit";
        return false;
    }
    return true;
}

void AssetBrowser::UpdateAssetsList() {
    auto Handle = HandleFor(GUID);
    if (!Handle || !Handle->Session)
        return;
    // The boxes show what the list shows, whether or not it was listed now.
    if (!ListFolder(*Handle->Session, FolderInBox()))
        if (const int Shown = ui.DriveChoice->findData(AsBytes(ShownDrive), UnitBytesRole); Shown >= 0)
            ui.DriveChoice->setCurrentIndex(Shown);
    ShowInBox(ShownFolder);
}

bool AssetBrowser::ListFolder(Tamsel::Session& Session, const std::string& Typed) {
    const std::optional<std::string> OnDrive = AssetPaths::FolderOnDrive(HostOS, Typed);
    if (!OnDrive) {
        TLOG_WARNING << "Refusing the folder \"" << Typed << "\", which leaves the drive; back to \"" << ShownFolder
                     << "\"";
        return false;
    }
    const std::string& Folder = *OnDrive;
    // Without a drive nothing can be listed, or chosen from a listing.
    const std::string Drive = CurrentDrive();
    if (Drive.empty()) {
        ShownDrive.clear();
        ShownFolder.clear();
        FillList({}, QString());
        return true;
    }
    std::vector<Tamsel::ExternalAsset> Entries;
    if (const auto Status = Session.GetDiskAssets(Entries, Drive, Folder); Status != Tamsel::TAMSEL_STATUS_OK) {
        // The poll would repeat a lasting failure every 2 s.
        const std::string Failure = Drive + '\n' + Folder;
        if (Failure != FailedListing)
            TLOG_WARNING << "Unable to list the folder \"" << Folder << "\" of drive " << Drive << ", got code "
                         << Status << "; still showing \"" << ShownFolder << "\"";
        FailedListing = Failure;
        return false;
    }
    FailedListing.clear();
    ShownDrive = Drive;
    ShownFolder = Folder;

    std::vector<Entry> Sorted;
    Sorted.reserve(Entries.size());
    for (const Tamsel::ExternalAsset& E : Entries)
        if (E.IsDirectory || !FoldersOnly)
            Sorted.emplace_back(E.Filename, E.IsDirectory);
    // Byte order of the names; folders and files interleave.
    std::sort(Sorted.begin(), Sorted.end());
    FillList(Sorted, AssetPaths::PathText(Drive + '\n' + Folder));
    return true;
}

void AssetBrowser::FillList(const std::vector<Entry>& Entries, const QString& Folder) {
    if (Folder == ListedFolder && Entries == Listed)
        return;
    QListWidget* List = ui.AssetBrowserList;
    List->setUpdatesEnabled(false);
    if (Folder != ListedFolder || !UpdateRows(Entries))
        RebuildRows(Entries);
    List->setUpdatesEnabled(true);
    Listed = Entries;
    ListedFolder = Folder;
}

QListWidgetItem* AssetBrowser::MakeRow(const Entry& E) {
    auto* Row = new QListWidgetItem(DisplayText::FromUnit(E.first), nullptr, E.second ? FolderRow : FileRow);
    Row->setData(UnitBytesRole, AsBytes(E.first));
    Row->setToolTip(DisplayText::AsToolTip(Row->text())); // for a name cut short
    if (E.second)
        Row->setIcon(QIcon(":icons/folder.png"));
    return Row;
}

void AssetBrowser::RebuildRows(const std::vector<Entry>& Entries) {
    QListWidget* List = ui.AssetBrowserList;
    std::set<std::string> Selected;
    for (const QListWidgetItem* Row : List->selectedItems())
        Selected.insert(NameOf(Row));
    List->clear();
    for (const Entry& E : Entries)
        List->addItem(MakeRow(E));
    // Hidden and selected rows are kept as persistent indexes, which every
    // further row added would walk: they are marked once all rows are in.
    const QString Filter = ui.FilterBox->text();
    for (int I = 0; I < List->count(); ++I) {
        QListWidgetItem* Row = List->item(I);
        if (Selected.count(NameOf(Row)))
            Row->setSelected(true);
        if (!IsShownBy(Row, Filter))
            Row->setHidden(true);
    }
}

bool AssetBrowser::UpdateRows(const std::vector<Entry>& Entries) {
    // Both listings are sorted: walking them together finds the entries gone
    // and come, each at the row it takes once the changes before it are made.
    struct Change {
        int Row;
        const Entry* Added; // null: the row goes
    };
    std::vector<Change> Changes;
    int Row = 0;
    for (size_t Old = 0, New = 0; Old < Listed.size() || New < Entries.size();) {
        if (New == Entries.size() || (Old < Listed.size() && Listed[Old] < Entries[New])) {
            Changes.push_back({Row, nullptr});
            ++Old;
        } else {
            if (Old == Listed.size() || Entries[New] < Listed[Old])
                Changes.push_back({Row, &Entries[New]});
            else
                ++Old;
            ++New;
            ++Row;
        }
    }
    // Each change walks every hidden and selected row: many are cheaper as
    // a new list.
    if (Changes.size() > MaxRowChanges)
        return false;
    QListWidget* List = ui.AssetBrowserList;
    const QString Filter = ui.FilterBox->text();
    // A row come in place of a selected one of the same name is selected.
    std::set<std::string> Selected;
    for (const QListWidgetItem* Selection : List->selectedItems())
        Selected.insert(NameOf(Selection));
    for (const Change& C : Changes) {
        if (!C.Added) {
            delete List->takeItem(C.Row);
            continue;
        }
        QListWidgetItem* Added = MakeRow(*C.Added);
        List->insertItem(C.Row, Added);
        Added->setSelected(Selected.count(C.Added->first) > 0);
        Added->setHidden(!IsShownBy(Added, Filter));
    }
    return true;
}

void AssetBrowser::OnUpClicked() {
    if (ShownFolder.empty())
        return;
    // A folder typed without a leading separator ("show1") is as much below
    // the drive's top as "/show1".
    const size_t Last = ShownFolder.rfind(AssetPaths::Separator(HostOS).toLatin1());
    ShowInBox(Last == std::string::npos ? std::string() : ShownFolder.substr(0, Last));
    UpdateAssetsList();
}

void AssetBrowser::OnItemDoubleClicked(QListWidgetItem* Item) {
    if (Item->type() == FolderRow) {
        ShowInBox(ShownFolder + AssetPaths::Separator(HostOS).toLatin1() + NameOf(Item));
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
    // A folder typed but not listed is what the box shows and the list does
    // not: the folder chooser lists it, as Return in the box does, and
    // chooses nothing the operator did not see.
    if (FoldersOnly && AssetPaths::FolderOnDrive(HostOS, FolderInBox()) != ShownFolder) {
        TLOG_WARNING << "The folder typed was not listed yet; no folder was chosen";
        UpdateAssetsList();
        return;
    }
    const QList<QListWidgetItem*> Rows = ChosenRows();
    // The folder shown stands for no selection at all; a selection the
    // filter hides is no choice of it, which the operator never saw.
    if (FoldersOnly && Rows.isEmpty() && !ui.AssetBrowserList->selectedItems().isEmpty()) {
        TLOG_WARNING << "The selected folders are hidden by the filter; no folder was chosen";
        return;
    }
    QStringList Paths;
    for (QListWidgetItem* Row : Rows) {
        if (Row->type() != FileRow && !FoldersOnly)
            continue;
        IngestNames.insert(NameOf(Row));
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
        Log::PlainLine(std::cout) << "Item " << Row->text().toStdString() << (Shown ? "true" : "false");
    }
}

void AssetBrowser::PerformImport() {
    auto Handle = HandleFor(GUID);
    if (!Handle || !Handle->Session)
        return;
    const QList<QListWidgetItem*> Rows = ChosenRows();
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
        IngestNames.insert(NameOf(Row));
        const std::string Source = ItemBytes(Row);
        Log::PlainLine(std::cout) << "Ingesting asset at \"" << Source << "\".";
        if (Handle->Session->InstallAsset(Source, WatchPaths.front()) != Tamsel::TAMSEL_STATUS_OK)
            Log::PlainLine(std::cerr) << "Error ingesting asset " << Source;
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
