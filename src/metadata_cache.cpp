/*
 * Looks up one unit's asset metadata through MetadataStore, taking that unit's session from the
 * registry by GUID on every call. With no registry or no session, the single lookup passes a null
 * session to the store, and the path lookup returns null answers.
 */
#include "metadata_cache.h"

#include "sessionmanager.h"

namespace {

std::unique_ptr<SessionHandle> HandleFor(const std::string& GUID) {
    return SessionManager::Instance ? SessionManager::Instance->GetSessionByGUID(GUID) : nullptr;
}

} // namespace

MetadataCache::MetadataCache(const std::string& GUID) : GUID(GUID) {}

std::unique_ptr<Tamsel::AssetMetadata> MetadataCache::LookupAsset(const Tamsel::Asset& Asset) {
    if (!MetadataStore::Cacheable(Asset))
        return nullptr;
    const auto Handle = HandleFor(GUID);
    return Store.ForAsset(Handle ? Handle->Session : nullptr, Asset);
}

std::unique_ptr<Tamsel::AssetMetadata> MetadataCache::LookupAsset(const std::string& Path) {
    return std::move(LookupAssets({Path}).front());
}

std::vector<std::unique_ptr<Tamsel::AssetMetadata>> MetadataCache::LookupAssets(const std::vector<std::string>& Paths) {
    const auto Handle = HandleFor(GUID);
    // One null answer for each path keeps the result aligned with Paths.
    if (!Handle || !Handle->Session)
        return std::vector<std::unique_ptr<Tamsel::AssetMetadata>>(Paths.size());
    return Store.ForPaths(*Handle->Session, Paths);
}
