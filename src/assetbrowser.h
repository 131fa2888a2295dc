#pragma once
// A window listing the folders and files of a unit's drives as the unit sees
// them: every listing, path and ingest goes through the unit's session, never
// through this machine's files. It serves three holders:
//   - the unit view's import browser (InternalOnly and FoldersOnly false):
//     the chosen files are ingested into the unit's first watch folder by
//     PerformImport, whose progress UpdateIngestProgress shows;
//   - the preset builder's asset chooser (InternalOnly): the unit's asset
//     drive alone, opened at a folder with SetPath; ItemsChosen gives the
//     chosen files' full paths;
//   - the unit view's asset folder chooser (FoldersOnly): folders alone, and
//     the folder shown when none is selected.
// Drives and the folder shown are fetched again every 2000 ms for the whole
// life of the window, shown or hidden. Showing it is the holder's business;
// it hides itself on Close and Escape and then emits CloseClicked.
//
// Every path is built from the folder the list shows and the unit's own bytes
// of each name (shown as UTF-8 when valid, else as Latin-1), never from what
// the folder box holds: a folder typed there is listed on Return, Up or a
// double click, and when that listing fails or the folder would leave the
// drive (WARNING) the box goes back to the folder shown. The box shows each
// name of its folder as the list does, and the names still shown as they were
// when a folder is typed keep the unit's bytes. The poll lists the folder
// shown and leaves the box alone; a listing or a drive query that keeps
// failing is logged once, and a unit that does not answer keeps the drives and
// the list shown until it does. A drive shown that is ejected gives way to the
// top folder of the drive the drive box then holds. Select and the import take
// the selected rows the filter shows; the folder chooser chooses nothing when
// the filter hides all of them.

#include "ui_assetbrowser.h"

#include "TamselRecords.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class QListWidgetItem;

namespace Tamsel {
class Session;
}

class AssetBrowser : public QWidget {
    Q_OBJECT

public:
    // List row types.
    static constexpr int FolderRow = QListWidgetItem::UserType;
    static constexpr int FileRow = QListWidgetItem::UserType + 1;

    // A top-level window, not shown. Without a session for GUID it stays a
    // bare form: no listing, no poll.
    AssetBrowser(const std::string& GUID, bool InternalOnly, bool FoldersOnly);

    // Shows the folder SubPath of the drive mounted at Drive (the drive
    // choice stays when no drive is mounted there).
    void SetPath(const std::string& Drive, const std::string& SubPath);
    // Full path on the unit of Item, or of the folder shown for null; empty
    // without a drive. AssetPaths::PathBytes gives back the unit's bytes.
    QString GetItemPath(QListWidgetItem* Item);

    Ui::AssetBrowserUI ui;
    // File names (the unit's bytes of list rows) whose ingest progress is shown.
    std::unordered_set<std::string> IngestNames;
    std::string GUID;
    std::string HostOS; // as the unit gave it at construction
    bool InternalOnly;
    bool FoldersOnly;

signals:
    void ItemsChosen(QStringList SelectedAssets);
    void CloseClicked();

private slots:
    void OnCloseClicked();
    void OnUpClicked();
    void OnItemDoubleClicked(QListWidgetItem* Item);
    void OnSelectClicked();
    void OnFilterChanged(const QString& NewFilter);

public slots:
    void RefreshDrives();
    void RefreshAll();
    void UpdateAssetsList();
    void UpdateIngestProgress(const std::vector<Tamsel::Asset>& Assets);
    void PerformImport();

private:
    // Return: lists the typed folder from the path box, chooses elsewhere.
    void OnReturnPressed();
    // The unit's bytes of a row's name.
    static std::string NameOf(const QListWidgetItem* Row);
    std::string CurrentDrive() const;
    std::string ItemBytes(const QListWidgetItem* Item) const;
    // The selected rows the filter shows.
    QList<QListWidgetItem*> ChosenRows() const;
    // The folder box: what it shows for Folder, and the folder it holds.
    void ShowInBox(const std::string& Folder);
    std::string FolderInBox() const;
    // Lists Folder of the current drive; false, changing nothing, when the
    // folder would leave the drive or the unit refuses the listing.
    bool ListFolder(Tamsel::Session& Session, const std::string& Folder);
    // A drive is listed: there are paths on the unit.
    bool HasUsableFolder();
    // Rows of a listing of Folder (drive and folder), sorted by name. A
    // listing of the folder listed before changes only the rows that came or
    // went, so a poll keeps the list's scroll position and current row; few
    // changes cost little however long the list.
    using Entry = std::pair<std::string, bool>; // name, is a folder
    void FillList(const std::vector<Entry>& Entries, const QString& Folder);
    QListWidgetItem* MakeRow(const Entry& E);
    void RebuildRows(const std::vector<Entry>& Entries);
    // False, changing nothing, when so many rows changed that a rebuild is cheaper.
    bool UpdateRows(const std::vector<Entry>& Entries);
    static constexpr size_t MaxRowChanges = 100;

    std::vector<Entry> Listed;
    QString ListedFolder;
    // What the list shows: the drive (empty: none) and the folder on it.
    std::string ShownDrive;
    std::string ShownFolder;
    std::string BoxFolder;     // the folder last put into the box, as bytes
    std::string FailedListing; // drive and folder of the failure last logged
    std::string FailedDrives;  // the drive query's failure last logged
};
