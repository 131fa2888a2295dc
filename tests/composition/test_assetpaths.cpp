// Paths on a unit's drives: which drives a browser lists, the full path of a
// listed entry, which typed folders stay on their drive, how an asset's path
// is cut, and how far remembered ingests have come.
#include "core/assetpaths.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using namespace AssetPaths;

namespace {

constexpr auto Pento = Tamsel::TAMSEL_UTYPE_SERVER_PENTO;
constexpr auto Miran = Tamsel::TAMSEL_UTYPE_SERVER_MIRAN;
constexpr auto Zirel = Tamsel::TAMSEL_UTYPE_ZIREL;

Tamsel::Asset Asset(const std::string& Path, int64_t Total, int64_t Current,
                    Tamsel::AssetState Status = Tamsel::TAMSEL_ASSETSTATE_INGESTING) {
    Tamsel::Asset A{};
    A.FullPath = Path;
    A.TotalSize = Total;
    A.CurrentSize = Current;
    A.Status = Status;
    return A;
}

} // namespace

TEST(AssetPaths, DrivesABrowserLists) {
    struct Case {
        Tamsel::UnitType Type;
        const char* HostOS;
        const char* Mount;
        bool Internal; // the builder's chooser lists it
        bool Other;    // the import browser and the folder chooser list it
    };
    const Case Cases[] = {
        {Pento, "WINDOWS", "C:\\", false, false},
        {Pento, "WINDOWS", "D:\\", true, false},
        {Pento, "WINDOWS", "E:\\", false, true},
        {Pento, "WINDOWS", "Z:\\", false, true},
        {Pento, "WINDOWS", "d:\\", false, true}, // a lower-case byte is above "D"
        {Pento, "WINDOWS", "\x7f", false, true},
        {Pento, "WINDOWS", "\xc3\x89:\\", false, false}, // a non-ASCII first byte is negative
        {Pento, "WINDOWS", "", false, false},
        {Miran, "LINUX", "/", false, false},
        {Miran, "LINUX", "/mnt/Assets", true, true},
        {Miran, "LINUX", "/mnt/Assets/", false, true},
        {Miran, "LINUX", "/media/USB1", false, true},
        {Miran, "LINUX", "", false, true},
        {Miran, "", "/", false, false}, // no host name: as Linux
        {Miran, "DARWIN", "/", true, true},
        {Miran, "DARWIN", "", true, true},
        {Zirel, "WINDOWS", "C:\\", true, true},
        {Zirel, "LINUX", "/", true, true},
        {Zirel, "LINUX", "", true, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.HostOS) + " " + C.Mount);
        EXPECT_EQ(AdmitsDrive(C.Type, C.HostOS, true, C.Mount), C.Internal);
        EXPECT_EQ(AdmitsDrive(C.Type, C.HostOS, false, C.Mount), C.Other);
    }
}

TEST(AssetPaths, FullPathOfAListedEntry) {
    struct Case {
        const char* HostOS;
        const char* Drive;
        const char* Path;
        const char* Name;
        const char* Expected;
    };
    const Case Cases[] = {
        {"WINDOWS", "D:\\", "\\Assets\\", "clip.mov", "D:\\Assets\\clip.mov"},
        {"WINDOWS", "E:\\", "", "clip.mov", "E:\\clip.mov"},
        {"WINDOWS", "E:\\", "Show", "", "E:\\Show\\"},
        {"WINDOWS", "E:\\", "", "", "E:\\"},
        {"WINDOWS", "E:\\", "a/b", "x", "E:\\a/b\\x"}, // only the host's separator is cut
        {"LINUX", "/mnt/Assets", "", "clip.mov", "/mnt/Assets/clip.mov"},
        {"LINUX", "/mnt/Assets/", "//show1/", "/clip.mov", "/mnt/Assets/show1/clip.mov"},
        {"LINUX", "/mnt/Assets", "show1", "", "/mnt/Assets/show1/"},
        {"LINUX", "/", "", "x", "/x"},
        {"LINUX", "/mnt", "a///b", "x", "/mnt/a//b/x"}, // one pass over pairs
        {"LINUX", "/mnt", "a\\b", "x", "/mnt/a\\b/x"},
        {"DARWIN", "/Volumes/A", "", "x", "/Volumes/A/x"},
        // No drive, no path: not even the first character of an empty name.
        {"WINDOWS", "", "\\Assets", "clip.mov", ""},
        {"LINUX", "", "show1", "clip.mov", ""},
        // Names are the unit's bytes, whatever they are.
        {"LINUX", "/media/USB1", "Dossier_\xe9t\xe9", "Caf\xe9_latin1.mp4",
         "/media/USB1/Dossier_\xe9t\xe9/Caf\xe9_latin1.mp4"},
        // A Windows drive reported as separators alone has no letter either.
        {"WINDOWS", "\\", "Show", "x", ""},
        {"WINDOWS", "\\\\", "", "", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.HostOS) + " " + C.Drive + " " + C.Path + " " + C.Name);
        const std::string Path = ItemPath(C.HostOS, C.Drive, C.Path, C.Name);
        EXPECT_EQ(Path, C.Expected);
        EXPECT_EQ(Path.find('\0'), std::string::npos);
    }
}

TEST(AssetPaths, TypedFoldersThatStayOnTheDrive) {
    struct Case {
        const char* HostOS;
        std::string Subpath;
        bool Stays;
    };
    const Case Cases[] = {
        {"LINUX", "", true},
        {"LINUX", "/show1", true},
        {"LINUX", "show1/sub/", true},
        {"LINUX", "./show1", true},
        {"LINUX", "show..1/a..", true},
        {"LINUX", "..", false},
        {"LINUX", "/show1/../..", false},
        // ".." climbing back out of folders entered before stays.
        {"LINUX", "a/../b", true},
        {"LINUX", "/show1/sub/..", true},
        {"LINUX", "/show1/sub/../..", true},
        {"LINUX", "/show1/sub/../../..", false},
        {"LINUX", "show1//./..", true},
        {"LINUX", "./..", false},
        {"LINUX", "a/../../b", false},
        {"LINUX", "..\\x", true}, // a backslash is part of a Linux name
        {"LINUX", "a:b", true},
        {"LINUX", std::string("a\0b", 3), false},
        {"LINUX", "Dossier_\xe9t\xe9/..", true},
        {"WINDOWS", "\\Assets", true},
        {"WINDOWS", "Assets\\Show", true},
        {"WINDOWS", "..", false},
        {"WINDOWS", "Assets\\..\\..", false},
        {"WINDOWS", "Assets/../..", false},
        {"WINDOWS", "Assets\\...", true},
        {"WINDOWS", "Assets\\...\\..", false},
        {"WINDOWS", "Assets\\.. \\x", true},
        {"WINDOWS", "Assets\\.. \\..\\x", false},
        {"WINDOWS", "Assets/Show\\../..", true},
        {"WINDOWS", "Assets\\.\\x", true},
        {"WINDOWS", "C:\\Windows", false},
        {"WINDOWS", "\\C:", false},
        {"WINDOWS", "file.mov:stream", false},
        {"WINDOWS", "\\\\server\\share", false},
        {"WINDOWS", "//server/share", false},
        {"WINDOWS", "\\/server", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.HostOS) + " " + C.Subpath);
        EXPECT_EQ(StaysOnDrive(C.HostOS, C.Subpath), C.Stays);
    }
}

TEST(AssetPaths, TypedFoldersResolved) {
    const std::tuple<const char*, std::string, std::string> Cases[] = {
        {"LINUX", "", ""},
        {"LINUX", "/show1/sub/..", "/show1"},
        {"LINUX", "/show1/sub/../..", ""},
        {"LINUX", "show1/./sub//", "show1/sub"},
        {"LINUX", "a/../b", "b"},
        {"LINUX", "/Dossier_\xe9t\xe9/x/..", "/Dossier_\xe9t\xe9"},
        {"WINDOWS", "\\Assets", "\\Assets"},
        {"WINDOWS", "Assets/Show\\...\\x", "Assets\\x"},
    };
    for (const auto& [HostOS, Typed, Folder] : Cases) {
        SCOPED_TRACE(std::string(HostOS) + " " + Typed);
        EXPECT_EQ(FolderOnDrive(HostOS, Typed), Folder);
    }
    EXPECT_EQ(FolderOnDrive("LINUX", "/show1/../.."), std::nullopt);
}

// What a folder box holds, as the unit's bytes: the parts of the folder put
// into it that the operator left keep their bytes, the typed ones are UTF-8.
TEST(AssetPaths, TypedFoldersKeepTheBytesLeftAsTheyWere) {
    const QString Latin1 = QString::fromLatin1("/Dossier_\xe9t\xe9");
    const std::tuple<const char*, std::string, QString, std::string> Cases[] = {
        {"LINUX", "/Dossier_\xe9t\xe9", Latin1, "/Dossier_\xe9t\xe9"},
        {"LINUX", "/Dossier_\xe9t\xe9", Latin1 + "/Sub", "/Dossier_\xe9t\xe9/Sub"},
        {"LINUX", "/Dossier_\xe9t\xe9/Old", Latin1 + QString::fromUtf8("/Nouveau_\xc3\xa9"),
         "/Dossier_\xe9t\xe9/Nouveau_\xc3\xa9"},
        {"LINUX", "/Dossier_\xe9t\xe9/Old", Latin1, "/Dossier_\xe9t\xe9"},
        // A part changed is read as typed, as UTF-8.
        {"LINUX", "/Dossier_\xe9t\xe9", Latin1 + "X", "/Dossier_\xc3\xa9t\xc3\xa9X"},
        {"LINUX", "/Dossier_\xe9t\xe9", "/Other", "/Other"},
        {"LINUX", "/Dossier_\xe9t\xe9", "", ""},
        {"WINDOWS", "\\Caf\xe9", QString::fromLatin1("\\Caf\xe9/x"), "\\Caf\xe9\\x"},
        // Shown as UTF-8, the box's text is the folder's bytes as it is.
        {"LINUX", "/Caf\xc3\xa9", QString::fromUtf8("/Caf\xc3\xa9/Sub"), "/Caf\xc3\xa9/Sub"},
        {"LINUX", "", "/typed", "/typed"},
    };
    for (const auto& [HostOS, Shown, Text, Folder] : Cases) {
        SCOPED_TRACE(std::string(HostOS) + " " + Shown + " " + Text.toStdString());
        EXPECT_EQ(TypedFolder(HostOS, Text, Shown), Folder);
    }
}

// Paths handed on as QStrings give back the unit's bytes, valid UTF-8 or not,
// and read as UTF-8 where they are.
TEST(AssetPaths, PathTextsKeepTheUnitsBytes) {
    const std::pair<std::string, QString> Cases[] = {
        {"", ""},
        {"/mnt/Assets/clip.mov", "/mnt/Assets/clip.mov"},
        {"/media/USB1/Caf\xc3\xa9 \xe9\x96\x8b\xe5\xb9\x95 \xf0\x9f\x8e\xac.mp4",
         QString::fromUtf8("/media/USB1/Café 開幕 🎬.mp4")},
        {"/media/USB1/Dossier_\xe9t\xe9/Caf\xe9_latin1.mp4", ""},
        {"\xff\xfe\x80", ""},
        {"\xc3", ""},                 // cut short
        {"\xc0\xaf", ""},             // overlong "/"
        {"\xed\xa0\x80", ""},         // an encoded surrogate
        {"\xf4\x90\x80\x80", ""},     // past U+10FFFF
        {"\xf0\x9f\x8e\xac\xe9", ""}, // a valid pair, then a stray byte
        {"a\xe9\xc3\xa9"
         "b",
         ""},
    };
    for (const auto& [Bytes, Text] : Cases) {
        SCOPED_TRACE(Bytes);
        const QString Carried = PathText(Bytes);
        EXPECT_EQ(PathBytes(Carried), Bytes);
        if (!Text.isEmpty() || Bytes.empty())
            EXPECT_EQ(Carried, Text);
        else
            EXPECT_NE(Carried.toStdString(), Bytes); // not what plain UTF-8 would give back
    }
    // Latin-1 letters around the stray bytes stay readable.
    EXPECT_TRUE(PathText("/media/USB1/Dossier_\xe9t\xe9").startsWith("/media/USB1/Dossier_"));
}

// The folder box shows each part of a folder as a name is shown, and a
// folder typed over it keeps the unit's bytes of the parts still as shown.
TEST(AssetPaths, FolderBoxTextsKeepTheUnitsBytes) {
    const std::string Mixed = "/Caf\xc3\xa9/Dossier_\xe9t\xe9";
    const QString MixedText = QString::fromUtf8("/Café/Dossier_été");
    EXPECT_EQ(FolderText("LINUX", Mixed), MixedText);
    EXPECT_EQ(FolderText("WINDOWS", "\\Dossier_\xe9t\xe9\\a/b"), QString::fromUtf8("\\Dossier_été\\a/b"));
    EXPECT_EQ(FolderText("LINUX", ""), "");

    struct Case {
        const char* Host;
        QString Typed;
        std::string Shown, Folder;
    };
    const Case Cases[] = {
        {"LINUX", MixedText, Mixed, Mixed},
        {"LINUX", MixedText + "/Sub", Mixed, Mixed + "/Sub"},         // below it
        {"LINUX", QString::fromUtf8("/Café"), Mixed, "/Caf\xc3\xa9"}, // above it
        {"LINUX", QString::fromUtf8("/Café/Dossier_ét"), Mixed, "/Caf\xc3\xa9/Dossier_\xc3\xa9t"},
        {"LINUX", QString::fromUtf8("/Dossier_été"), Mixed, "/Dossier_\xc3\xa9t\xc3\xa9"}, // typed anew
        {"LINUX", "", Mixed, ""},
        {"LINUX", "/Incomin", "/Incoming", "/Incomin"},
        {"WINDOWS", QString::fromUtf8("\\Dossier_été\\x"), "\\Dossier_\xe9t\xe9", "\\Dossier_\xe9t\xe9\\x"},
        {"WINDOWS", QString::fromUtf8("\\Dossier_été/x"), "\\Dossier_\xe9t\xe9", "\\Dossier_\xe9t\xe9\\x"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Typed.toStdString());
        EXPECT_EQ(TypedFolder(C.Host, C.Typed, C.Shown), C.Folder);
    }
}

TEST(AssetPaths, NameAndFolderOfAnAssetPath) {
    struct Case {
        const char* Path;
        const char* Folder;
        const char* Name;
    };
    const Case Cases[] = {
        {"/mnt/Assets/show/intro.mov", "/mnt/Assets/show", "intro.mov"},
        {"D:\\Media\\Welcome.mp4", "D:\\Media", "Welcome.mp4"},
        {"/mnt/Assets/a\\b.mov", "/mnt/Assets/a", "b.mov"},
        {"intro.mov", "", "intro.mov"},
        {"/mnt/Assets/", "/mnt/Assets", ""},
        {"", "", ""},
    };
    for (const Case& C : Cases) {
        const SplitPath S = Split(C.Path);
        EXPECT_EQ(S.Folder, C.Folder) << C.Path;
        EXPECT_EQ(S.Name, C.Name) << C.Path;
    }
}

TEST(AssetPaths, ProgressOfRememberedIngests) {
    const std::unordered_set<std::string> Names{"a.mov", "b.mov"};
    struct Case {
        const char* What;
        std::vector<Tamsel::Asset> Assets;
        int Percent;
        std::vector<std::string> Failed;
    };
    const Case Cases[] = {
        {"none remembered listed", {Asset("/mnt/Assets/c.mov", 100, 50)}, -1, {}},
        {"remembered with no size", {Asset("/mnt/Assets/a.mov", 0, 0)}, -1, {}},
        {"two under way", {Asset("/mnt/Assets/a.mov", 100, 50), Asset("D:\\x\\b.mov", 300, 150)}, 50, {}},
        {"two done", {Asset("/mnt/Assets/a.mov", 100, 100), Asset("/mnt/Assets/b.mov", 300, 300)}, 100, {}},
        {"truncated", {Asset("/mnt/Assets/a.mov", 3, 2)}, 66, {}},
        {"one failed",
         {Asset("/mnt/Assets/a.mov", 100, 60, Tamsel::TAMSEL_ASSETSTATE_ERROR), Asset("/mnt/Assets/b.mov", 100, 25)},
         25,
         {"a.mov"}},
        {"invalid", {Asset("/mnt/Assets/b.mov", 100, 25, Tamsel::TAMSEL_ASSETSTATE_INVALID)}, -1, {"b.mov"}},
        {"more copied than the size",
         {Asset("/mnt/Assets/a.mov", 100, 900), Asset("/mnt/Assets/b.mov", 100, 0)},
         50,
         {}},
        {"negative sizes", {Asset("/mnt/Assets/a.mov", 100, -5), Asset("/mnt/Assets/b.mov", -100, 50)}, 0, {}},
        {"ready counts as it stands", {Asset("/mnt/Assets/a.mov", 40, 40, Tamsel::TAMSEL_ASSETSTATE_READY)}, 100, {}},
    };
    for (const Case& C : Cases) {
        const IngestProgress P = MeasureIngest(Names, C.Assets);
        EXPECT_EQ(P.Percent(), C.Percent) << C.What;
        EXPECT_EQ(P.Failed, C.Failed) << C.What;
        EXPECT_LE(P.Done, P.Total) << C.What;
    }
}
