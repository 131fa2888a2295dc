// The metadata cache against a simulated unit, counting the unit's calls: what
// is read once, what is read again, and what is never kept.
#include "compositionfixture.h"

#include <vector>

using namespace Composition;

namespace {

// Calls of the two commands the cache makes since the last reset.
struct Calls {
    int Reads = TamselSim::CallCount("ReadAssetMetadata");
    int Lists = TamselSim::CallCount("GetAssets");
};

Tamsel::Asset Record(const std::string& Path, Tamsel::AssetState Status, const std::string& Checksum) {
    Tamsel::Asset A{};
    A.FullPath = Path;
    A.Status = Status;
    A.Checksum = Checksum;
    return A;
}

class Cache : public OnUnit {
protected:
    // Reads of the unit made by Lookup, which must answer (or not, for null).
    template <typename Key> int ReadsOf(const Key& K, bool Answers = true) {
        TamselSim::ResetCallCounts();
        const auto Metadata = OnUnit::Cache->LookupAsset(K);
        EXPECT_EQ(bool(Metadata), Answers);
        return Calls().Reads;
    }
};

} // namespace

TEST_F(Cache, RecordsNotReadyOrWithoutChecksumAreNeverLookedUp) {
    const Tamsel::Asset Ready = Listed(Clip60);
    ASSERT_FALSE(Ready.Checksum.empty());
    const Tamsel::Asset Refused[] = {
        Record(Clip60, Tamsel::TAMSEL_ASSETSTATE_INGESTING, Ready.Checksum),
        Record(Clip60, Tamsel::TAMSEL_ASSETSTATE_ERROR, Ready.Checksum),
        Record(Clip60, Tamsel::TAMSEL_ASSETSTATE_PROCESSING, Ready.Checksum),
        Record(Clip60, Tamsel::TAMSEL_ASSETSTATE_INVALID, Ready.Checksum),
        Record(Clip60, Tamsel::TAMSEL_ASSETSTATE_READY, ""),
    };
    for (const Tamsel::Asset& A : Refused) {
        TamselSim::ResetCallCounts();
        EXPECT_EQ(OnUnit::Cache->LookupAsset(A), nullptr) << A.Status;
        EXPECT_EQ(Calls().Reads + Calls().Lists, 0) << A.Status;
    }
    // Not even once it has an entry for the path.
    EXPECT_EQ(ReadsOf(Ready), 1);
    EXPECT_EQ(ReadsOf(Refused[0], false), 0);
}

TEST_F(Cache, UnchangedAssetIsReadOnceAndEachAnswerIsTheCallersOwn) {
    const Tamsel::Asset Clip = Listed(Clip90);
    auto First = OnUnit::Cache->LookupAsset(Clip);
    ASSERT_TRUE(First);
    EXPECT_EQ(Calls().Reads, 1);
    EXPECT_EQ(First->Resolution.Width, Clip90Size.Width);

    First->Resolution.Width = 1;
    First.reset();
    EXPECT_EQ(ReadsOf(Clip), 0);
    const auto Second = OnUnit::Cache->LookupAsset(Clip);
    const auto ByPath = OnUnit::Cache->LookupAsset(std::string(Clip90));
    ASSERT_TRUE(Second && ByPath);
    EXPECT_NE(Second.get(), ByPath.get());
    EXPECT_EQ(Second->Resolution.Width, Clip90Size.Width);
    EXPECT_EQ(ByPath->Resolution.Width, Clip90Size.Width);
    EXPECT_EQ(Calls().Reads, 0);
    // The lookup by path checks the unit's current list every time.
    EXPECT_EQ(Calls().Lists, 1);
}

TEST_F(Cache, NewChecksumOrStateIsReadAgain) {
    const Tamsel::Asset Clip = Listed(Clip60);
    EXPECT_EQ(ReadsOf(Clip), 1);
    // By record: another checksum under the same path replaces the entry.
    const Tamsel::Asset Replaced = Record(Clip60, Tamsel::TAMSEL_ASSETSTATE_READY, "another file");
    EXPECT_EQ(ReadsOf(Replaced), 1);
    EXPECT_EQ(ReadsOf(Replaced), 0);
    EXPECT_EQ(ReadsOf(Clip), 1);

    // By path, as the unit lists it: a state change alone, and back.
    const std::string Path = Clip60;
    EXPECT_EQ(ReadsOf(Path), 0);
    ASSERT_TRUE(TamselSim::SetAssetState(UnitGUID, Path, Tamsel::TAMSEL_ASSETSTATE_PROCESSING, Clip.Checksum));
    EXPECT_EQ(ReadsOf(Path), 1);
    EXPECT_EQ(ReadsOf(Path), 0);
    ASSERT_TRUE(TamselSim::SetAssetState(UnitGUID, Path, Tamsel::TAMSEL_ASSETSTATE_READY, "edited"));
    EXPECT_EQ(ReadsOf(Path), 1);
    EXPECT_EQ(ReadsOf(Path), 0);
    // A listed asset without a checksum never makes an entry that answers.
    ASSERT_TRUE(TamselSim::SetAssetState(UnitGUID, Path, Tamsel::TAMSEL_ASSETSTATE_READY, ""));
    EXPECT_EQ(ReadsOf(Path), 1);
    EXPECT_EQ(ReadsOf(Path), 1);
}

TEST_F(Cache, PathNoAssetHasIsReadEveryTimeAndNeverKept) {
    // Known to the unit, but not in its asset list (it differs in case).
    const std::string Unlisted = Clip60Capitals;
    EXPECT_EQ(ReadsOf(Unlisted), 1);
    EXPECT_EQ(ReadsOf(Unlisted), 1);
    EXPECT_EQ(ReadsOf(std::string("/mnt/Assets/gone.mp4"), false), 1);
    // Nothing was kept for the path: a record of it is read as new.
    EXPECT_EQ(ReadsOf(Record(Unlisted, Tamsel::TAMSEL_ASSETSTATE_READY, "sum")), 1);
}

TEST_F(Cache, PathsDifferingInCaseAreDifferentKeys) {
    const Tamsel::Asset Lower = Listed(Clip60);
    const Tamsel::Asset Upper = Record(Clip60Capitals, Tamsel::TAMSEL_ASSETSTATE_READY, Lower.Checksum);
    for (int Round = 0; Round < 2; ++Round) {
        const int Reads = Round == 0 ? 1 : 0;
        EXPECT_EQ(ReadsOf(Lower), Reads) << Round;
        EXPECT_EQ(ReadsOf(Upper), Reads) << Round;
        EXPECT_EQ(OnUnit::Cache->LookupAsset(Lower)->Resolution.Width, 1920) << Round;
        EXPECT_EQ(OnUnit::Cache->LookupAsset(Upper)->Resolution.Width, 1280) << Round;
    }
}

TEST_F(Cache, FailedReadAnswersNothingAndKeepsTheOldEntry) {
    const Tamsel::Asset Old = Listed(Clip90);
    EXPECT_EQ(ReadsOf(Old), 1);
    const Tamsel::Asset Changed = Record(Clip90, Tamsel::TAMSEL_ASSETSTATE_READY, "changed");
    TamselSim::FailNextCalls("ReadAssetMetadata", 1, Tamsel::TAMSEL_STATUS_FAILED);
    EXPECT_EQ(ReadsOf(Changed, false), 1);
    // The outdated entry still answers for the record it was read for...
    EXPECT_EQ(ReadsOf(Old), 0);
    // ...and the changed asset is asked for again.
    EXPECT_EQ(ReadsOf(Changed), 1);

    TamselSim::FailNextCalls("GetAssets", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    EXPECT_EQ(ReadsOf(std::string(Clip90), false), 0);
}

TEST_F(Cache, WithoutASessionOnlyAKeptEntryAnswers) {
    const Tamsel::Asset Clip = Listed(Clip60);
    EXPECT_EQ(ReadsOf(Clip), 1);
    ASSERT_TRUE(Registry->DeleteSessionByGUID(UnitGUID));
    ASSERT_EQ(Registered(), nullptr);

    TamselSim::ResetCallCounts();
    EXPECT_TRUE(OnUnit::Cache->LookupAsset(Clip));
    EXPECT_EQ(OnUnit::Cache->LookupAsset(Listed(Clip90)), nullptr);
    EXPECT_EQ(OnUnit::Cache->LookupAsset(std::string(Clip60)), nullptr);
    // Listed() itself asked the unit once; the cache asked nothing.
    EXPECT_EQ(Calls().Reads, 0);
    EXPECT_EQ(Calls().Lists, 1);

    // A cache of a unit the registry never had.
    MetadataCache Stranger("not-registered");
    EXPECT_EQ(Stranger.LookupAsset(Clip), nullptr);
    EXPECT_EQ(Stranger.LookupAsset(std::string(Clip60)), nullptr);
    EXPECT_EQ(Calls().Reads, 0);
}
