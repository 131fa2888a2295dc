#pragma once
// The registry of unit sessions, keyed by unit GUID. It is the only owner of
// Tamsel::Session objects; everyone else borrows a session for one operation
// through a SessionHandle, which holds the registry's recursive lock for as
// long as it lives.

#include "TamselSession.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A session borrowed from the registry. The registry stays locked (on this
// thread) until the handle is destroyed; moving a handle moves the lock.
struct SessionHandle {
    std::unique_lock<std::recursive_mutex> Lock;
    Tamsel::Session* Session = nullptr;
};

class SessionManager {
public:
    using BMDModeList = std::vector<std::pair<Tamsel::ResolutionMode, Tamsel::RefreshMode>>;

    static SessionManager* Instance;

    SessionManager() = default;
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Null (and the lock not held) when no session matches.
    std::unique_ptr<SessionHandle> GetSessionByGUID(const std::string& GUID) const;
    // Compares IP with each session's host, in the map's order.
    std::unique_ptr<SessionHandle> GetSessionByIP(const std::string& IP) const;
    // The session of the unit at IP, connected with one attempt and registered
    // under its GUID when new; null when nothing usable answers there.
    std::unique_ptr<SessionHandle> CreateSessionByIP(const std::string& IP);
    bool DeleteSessionByGUID(const std::string& GUID);
    bool DeleteSessionByIP(const std::string& IP);

    mutable std::recursive_mutex Mutex;
    std::unordered_map<std::string, std::unique_ptr<Tamsel::Session>> Sessions;
    // Last known mode of each BMD output per unit GUID, in output order. Lock
    // BMDResolutionCacheMutex only while holding a handle of that unit, and
    // only to copy or replace one list.
    std::unordered_map<std::string, BMDModeList> BMDResolutionCache;
    std::mutex BMDResolutionCacheMutex;
};
