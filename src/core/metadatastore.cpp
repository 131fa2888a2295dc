#include "core/metadatastore.h"

#include <vector>

namespace {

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
    if (!Cacheable(Asset))
        return nullptr;
    std::lock_guard<std::mutex> Lock(Mutex);
    return AnswerLocked(Session, Asset);
}

std::unique_ptr<Tamsel::AssetMetadata> MetadataStore::ForPath(Tamsel::Session& Session, const std::string& Path) {
    // The checksum and state to compare with are the unit's current ones.
    std::vector<Tamsel::Asset> Assets;
    if (Session.GetAssets(Assets) != Tamsel::TAMSEL_STATUS_OK)
        return nullptr;
    for (const Tamsel::Asset& Listed : Assets) {
        if (Listed.FullPath != Path)
            continue;
        std::lock_guard<std::mutex> Lock(Mutex);
        return AnswerLocked(&Session, Listed);
    }
    return Read(Session, Path);
}

std::unique_ptr<Tamsel::AssetMetadata> MetadataStore::AnswerLocked(Tamsel::Session* Session,
                                                                   const Tamsel::Asset& Asset) {
    const auto Entry = Members.find(Asset.FullPath);
    if (Entry != Members.end() && Answers(Entry->second, Asset))
        return std::make_unique<Tamsel::AssetMetadata>(Entry->second.Metadata);
    if (!Session)
        return nullptr;
    // A failed read keeps whatever entry there was; the next lookup asks again.
    auto Metadata = Read(*Session, Asset.FullPath);
    if (Metadata)
        Members[Asset.FullPath] = MDMember{Asset, *Metadata};
    return Metadata;
}
