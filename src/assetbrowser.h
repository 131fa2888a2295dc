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
// What the operator types as the folder stays on the drive: a path leaving it
// is refused before any call to the unit (WARNING), and without a drive there
// is no path, so nothing is chosen or ingested (WARNING).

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
    // without a drive.
    QString GetItemPath(QListWidgetItem* Item);

    Ui::AssetBrowserUI ui;
    // File names (list texts) whose ingest progress is shown.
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
    // Whether the folder box stays on the drive; a typed folder that leaves
    // it is put back to the folder shown.
    bool KeepsToDrive();
    // The same, and a drive is chosen: there is a path on the unit.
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
    QString ShownFolder; // the folder box's text of the last listing
};
