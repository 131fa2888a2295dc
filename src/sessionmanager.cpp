#include "sessionmanager.h"

SessionManager* SessionManager::Instance = nullptr;

namespace {

std::unique_ptr<SessionHandle> MakeHandle(std::unique_lock<std::recursive_mutex> Lock, Tamsel::Session* Session) {
    auto Handle = std::make_unique<SessionHandle>();
    Handle->Lock = std::move(Lock);
    Handle->Session = Session;
    return Handle;
}

} // namespace

std::unique_ptr<SessionHandle> SessionManager::GetSessionByGUID(const std::string& GUID) const {
    std::unique_lock<std::recursive_mutex> Lock(Mutex);
    const auto It = Sessions.find(GUID);
    if (It == Sessions.end())
        return nullptr;
    return MakeHandle(std::move(Lock), It->second.get());
}

std::unique_ptr<SessionHandle> SessionManager::GetSessionByIP(const std::string& IP) const {
    std::unique_lock<std::recursive_mutex> Lock(Mutex);
    for (const auto& Entry : Sessions) {
        if (Entry.second->GetHost() == IP)
            return MakeHandle(std::move(Lock), Entry.second.get());
    }
    return nullptr;
}

std::unique_ptr<SessionHandle> SessionManager::CreateSessionByIP(const std::string& IP) {
    if (auto Existing = GetSessionByIP(IP)) {
        if (!Existing->Session->Connected())
            Existing->Session->Reconnect("");
        return Existing;
    }

    // Held across the connection attempt, which may block.
    std::unique_lock<std::recursive_mutex> Lock(Mutex);
    auto NewSession = std::make_unique<Tamsel::Session>(IP, 1);
    if (!NewSession->Connected())
        return nullptr;
    std::string GUID, Nickname;
    if (NewSession->GetUnitID(GUID, Nickname) != Tamsel::TAMSEL_STATUS_OK || GUID.empty())
        return nullptr;

    // A unit already registered under another address keeps its first
    // session; the one just made is dropped.
    const auto Inserted = Sessions.emplace(GUID, std::move(NewSession));
    return MakeHandle(std::move(Lock), Inserted.first->second.get());
}

bool SessionManager::DeleteSessionByGUID(const std::string& GUID) {
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    return Sessions.erase(GUID) > 0;
}

bool SessionManager::DeleteSessionByIP(const std::string& IP) {
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    for (auto It = Sessions.begin(); It != Sessions.end(); ++It) {
        if (It->second->GetHost() == IP) {
            Sessions.erase(It);
            return true;
        }
    }
    return false;
}
