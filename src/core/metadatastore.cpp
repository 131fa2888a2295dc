/*
 * Serves asset metadata from a cache keyed by full path, reading from the unit through a borrowed
 * session when needed. ForAsset and ForPaths both go through AnswerLocked under Mutex. It returns
 * a copy of a still-valid entry, or reads, stores and returns fresh metadata; Answers decides
 * validity and Read wraps the session call.
 */
#include "core/metadatastore.h"

#include <algorithm>
#include <vector>

namespace {

// An empty checksum never matches, so an asset without one is never answered from the cache.
bool Answers(const MetadataStore::MDMember& Entry, const Tamsel::Asset& Asset) {
    return !Asset.Checksum.empty() && Asset.Checksum == Entry.Asset.Checksum && Asset.Status == Entry.Asset.Status;
}

std::unique_ptr<Tamsel::AssetMetadata> Read(Tamsel::Session& Session, const std::string& Path) {
    auto Metadata = std::make_unique<Tamsel::AssetMetadata>();
    if (Session.ReadAssetMetadata(Path, *Metadata) != Tamsel::TAMSEL_STATUS_OK)
        return nullptr;
    return Metadata;
}

} // namespace

bool MetadataStore::Cacheable(const Tamsel::Asset& Asset) {
    return Asset.Status == Tamsel::TAMSEL_ASSETSTATE_READY && !Asset.Checksum.empty();
}

std::unique_ptr<Tamsel::AssetMetadata> MetadataStore::ForAsset(Tamsel::Session* Session, const Tamsel::Asset& Asset) {
    // An asset that is not ready or has no checksum gets null with no read, even when a session is
    // given.
    if (!Cacheable(Asset))
        return nullptr;
    std::lock_guard<std::mutex> Lock(Mutex);
    return AnswerLocked(Session, Asset);
}

std::vector<std::unique_ptr<Tamsel::AssetMetadata>> MetadataStore::ForPaths(Tamsel::Session& Session,
                                                                             const std::vector<std::string>& Paths) {
    std::vector<std::unique_ptr<Tamsel::AssetMetadata>> Answers(Paths.size());
    // The checksum and state to compare with are the unit's current ones.
    std::vector<Tamsel::Asset> Assets;
    // When the listing fails, every answer stays null.
    if (Session.GetAssets(Assets) != Tamsel::TAMSEL_STATUS_OK)
        return Answers;
    for (size_t I = 0; I < Paths.size(); ++I) {
        // Linear search for each path; of assets sharing a path, the first listed is used.
        const auto Listed = std::find_if(Assets.begin(), Assets.end(),
                                         [&](const Tamsel::Asset& Asset) { return Asset.FullPath == Paths[I]; });
        if (Listed == Assets.end()) {
            Answers[I] = Read(Session, Paths[I]);
            continue;
        }
        // The lock is taken per path, so other lookups can run between paths.
        std::lock_guard<std::mutex> Lock(Mutex);
        Answers[I] = AnswerLocked(&Session, *Listed);
    }
    return Answers;
}

std::unique_ptr<Tamsel::AssetMetadata> MetadataStore::AnswerLocked(Tamsel::Session* Session,
                                                                   const Tamsel::Asset& Asset) {
    const auto Entry = Members.find(Asset.FullPath);
    if (Entry != Members.end() && Answers(Entry->second, Asset))
        return std::make_unique<Tamsel::AssetMetadata>(Entry->second.Metadata);
    // Without a session, a missing or stale entry gives null; the read below runs with Mutex held,
    // so other lookups wait for it.
    if (!Session)
        return nullptr;
    // A failed read keeps whatever entry there was; the next lookup asks again.
    auto Metadata = Read(*Session, Asset.FullPath);
    if (Metadata)
        Members[Asset.FullPath] = MDMember{Asset, *Metadata};
    return Metadata;
}
