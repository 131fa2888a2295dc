#pragma once
// The metadata cache of one unit view: media metadata of the unit's assets,
// read from the unit once per unchanged asset (same checksum, same state) and
// answered from memory afterwards. The view owns it and lends it to its
// layout simulator and preset builder; it lives as long as the view.
//
// What is kept and when it answers is MetadataStore's (core/); this class
// borrows the unit's session from the registry for each lookup, always before
// the store takes its own lock. Each answer is a new copy for the caller, or
// null when there is no metadata (nothing is logged).

#include "core/metadatastore.h"

#include "TamselRecords.h"

#include <memory>
#include <string>
#include <vector>

class MetadataCache {
public:
    explicit MetadataCache(const std::string& GUID);
    MetadataCache(const MetadataCache&) = delete;
    MetadataCache& operator=(const MetadataCache&) = delete;

    // For a record from the caller's own asset list; null at once (no call)
    // for an asset that is not ready or has no checksum.
    std::unique_ptr<Tamsel::AssetMetadata> LookupAsset(const Tamsel::Asset& Asset);
    // For a full path on the unit; fetches the unit's asset list every time.
    std::unique_ptr<Tamsel::AssetMetadata> LookupAsset(const std::string& Path);
    // For several full paths, with one fetch of the unit's asset list; null
    // answers for all without a session.
    std::vector<std::unique_ptr<Tamsel::AssetMetadata>> LookupAssets(const std::vector<std::string>& Paths);

private:
    MetadataStore Store;
    std::string GUID;
};
