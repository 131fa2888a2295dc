#pragma once
// What the metadata cache of one unit keeps: the metadata read for each asset,
// by the asset's full path, with the asset record as it was when read. An
// entry answers for an asset while the asset's checksum (non-empty) and state
// are those recorded; nothing is ever evicted.
//
// The store runs the two lookups on a session that the caller has borrowed
// from the registry, so that the registry lock is always taken before the
// store's own. Every answer is a copy the caller owns.

#include "TamselRecords.h"
#include "TamselSession.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class MetadataStore {
public:
    struct MDMember {
        Tamsel::Asset Asset;
        Tamsel::AssetMetadata Metadata;
    };

    MetadataStore() = default;
    MetadataStore(const MetadataStore&) = delete;
    MetadataStore& operator=(const MetadataStore&) = delete;

    // Only a ready asset with a checksum is ever looked up by its record.
    static bool Cacheable(const Tamsel::Asset& Asset);

    // Metadata of an asset record the caller listed itself. A valid entry
    // answers even without a session (null); otherwise the unit is read and
    // a successful read kept.
    std::unique_ptr<Tamsel::AssetMetadata> ForAsset(Tamsel::Session* Session, const Tamsel::Asset& Asset);

    // Metadata of the assets at Paths, checked against the unit's current
    // list, fetched once. A path no listed asset has is read from the unit
    // and never kept.
    std::vector<std::unique_ptr<Tamsel::AssetMetadata>> ForPaths(Tamsel::Session& Session,
                                                                 const std::vector<std::string>& Paths);

private:
    // With Mutex held: the valid entry's copy, or the unit's answer, kept.
    std::unique_ptr<Tamsel::AssetMetadata> AnswerLocked(Tamsel::Session* Session, const Tamsel::Asset& Asset);

    std::mutex Mutex;
    std::unordered_map<std::string, MDMember> Members;
};
