#include "sessionmanager.h"

#include <algorithm>

SessionManager* SessionManager::Instance = nullptr;

namespace {

std::unique_ptr<SessionHandle> MakeHandle(std::unique_lock<std::recursive_mutex> Lock, Tamsel::Session* Session) {
    auto Handle = std::make_unique<SessionHandle>();
    Handle->Lock = std::move(Lock);
    Handle->Session = Session;
    return Handle;
}

// Reconnects the session registered under GUID, at Host when given (else at
// its own host), and asks which unit it reaches then: another unit may have
// taken its unit's address. True when it reaches its own unit.
bool ReconnectToOwnUnit(const std::string& GUID, SessionEntry& Entry, const std::string& Host = "") {
    Tamsel::Session& Session = *Entry.Session;
    Session.Reconnect(Host);
    Entry.OtherUnit.reset();
    // Still down, it reaches no unit; its next reconnection asks again.
    if (!Session.Connected())
        return false;
    std::string Reached, Nickname;
    if (Session.GetUnitID(Reached, Nickname) != Tamsel::TAMSEL_STATUS_OK)
        Reached.clear();
    if (Reached == GUID) {
        ++Entry.Reconnections;
        return true;
    }
    Entry.OtherUnit = Reached;
    return false;
}

} // namespace

std::unique_ptr<SessionHandle> SessionManager::GetSessionByGUID(const std::string& GUID) const {
    std::unique_lock<std::recursive_mutex> Lock(Mutex);
    const auto It = Sessions.find(GUID);
    // A session that reaches another unit would command that unit as this one.
    if (It == Sessions.end() || It->second.OtherUnit)
        return nullptr;
    return MakeHandle(std::move(Lock), It->second.Session.get());
}

std::unique_ptr<SessionHandle> SessionManager::GetRegisteredSession(const std::string& GUID) const {
    std::unique_lock<std::recursive_mutex> Lock(Mutex);
    const auto It = Sessions.find(GUID);
    if (It == Sessions.end())
        return nullptr;
    return MakeHandle(std::move(Lock), It->second.Session.get());
}

std::unique_ptr<SessionHandle> SessionManager::GetSessionByIP(const std::string& IP) const {
    std::unique_lock<std::recursive_mutex> Lock(Mutex);
    for (const auto& Entry : Sessions) {
        if (!Entry.second.OtherUnit && Entry.second.Session->GetHost() == IP)
            return MakeHandle(std::move(Lock), Entry.second.Session.get());
    }
    return nullptr;
}

std::unique_ptr<SessionHandle> SessionManager::CreateSessionByIP(const std::string& IP) {
    // Held across the connection attempts, which may block.
    std::unique_lock<std::recursive_mutex> Lock(Mutex);
    std::vector<std::pair<const std::string, SessionEntry>*> Kept;
    for (auto& Entry : Sessions)
        if (Entry.second.Session->GetHost() == IP)
            Kept.push_back(&Entry);
    // A session kept for the address serves when it is up and reaches its own
    // unit; else the first that, reconnected once, reaches its own unit or
    // stays down.
    for (auto* Entry : Kept)
        if (!Entry->second.OtherUnit && Entry->second.Session->Connected())
            return MakeHandle(std::move(Lock), Entry->second.Session.get());
    for (auto* Entry : Kept) {
        ReconnectToOwnUnit(Entry->first, Entry->second);
        if (!Entry->second.OtherUnit)
            return MakeHandle(std::move(Lock), Entry->second.Session.get());
    }

    // Each kept one reaches another unit now: the unit at the address gets
    // its own.
    auto NewSession = std::make_unique<Tamsel::Session>(IP, 1);
    if (!NewSession->Connected())
        return nullptr;
    std::string GUID, Nickname;
    if (NewSession->GetUnitID(GUID, Nickname) != Tamsel::TAMSEL_STATUS_OK || GUID.empty())
        return nullptr;

    const auto Registered = Sessions.try_emplace(GUID);
    SessionEntry& Entry = Registered.first->second;
    if (Registered.second) {
        Entry.Session = std::move(NewSession);
        return MakeHandle(std::move(Lock), Entry.Session.get());
    }
    // A unit already registered under another address keeps its first
    // session, and the one just made is dropped. A first one that is down, or
    // reaches another unit (one that took the first address), moves here,
    // where its unit has just answered.
    if (Entry.OtherUnit || !Entry.Session->Connected())
        ReconnectToOwnUnit(GUID, Entry, IP);
    if (Entry.OtherUnit)
        return nullptr;
    return MakeHandle(std::move(Lock), Entry.Session.get());
}

bool SessionManager::ReconnectSession(const std::string& GUID) {
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    const auto It = Sessions.find(GUID);
    if (It == Sessions.end())
        return false;
    SessionEntry& Entry = It->second;
    if (!Entry.OtherUnit && Entry.Session->Connected() && !Entry.Session->HasConnectionError())
        return false;
    return ReconnectToOwnUnit(GUID, Entry);
}

unsigned SessionManager::ReconnectionsOf(const std::string& GUID) const {
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    const auto It = Sessions.find(GUID);
    return It == Sessions.end() ? 0 : It->second.Reconnections;
}

std::optional<std::string> SessionManager::OtherUnitAt(const std::string& GUID) const {
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    const auto It = Sessions.find(GUID);
    return It == Sessions.end() ? std::nullopt : It->second.OtherUnit;
}

bool SessionManager::ReachesAnotherUnit(const Tamsel::Session* Session) const {
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    return std::any_of(Sessions.begin(), Sessions.end(), [Session](const auto& Entry) {
        return Entry.second.Session.get() == Session && Entry.second.OtherUnit;
    });
}

bool SessionManager::DeleteSessionByGUID(const std::string& GUID) {
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    return Sessions.erase(GUID) > 0;
}

bool SessionManager::DeleteSessionByIP(const std::string& IP) {
    std::lock_guard<std::recursive_mutex> Lock(Mutex);
    for (auto It = Sessions.begin(); It != Sessions.end(); ++It) {
        if (It->second.Session->GetHost() == IP) {
            Sessions.erase(It);
            return true;
        }
    }
    return false;
}
