#pragma once
// The registry of unit sessions, keyed by unit GUID. It is the only owner of
// Tamsel::Session objects; everyone else borrows a session for one operation
// through a SessionHandle, which holds the registry's recursive lock for as
// long as it lives.

#include "TamselSession.h"

#include <memory>
#include <mutex>
#include <optional>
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

// A registered session and which unit it reached when it last reconnected.
struct SessionEntry {
    std::unique_ptr<Tamsel::Session> Session;
    // Set while the session reaches another unit than the one it is
    // registered for (a unit that took that unit's address): that unit's
    // GUID, or empty when the unit reached could not tell its GUID. The
    // session is not handed out for commands meanwhile.
    std::optional<std::string> OtherUnit;
    // How often the session reconnected to its own unit, whoever asked: what
    // a view shows of the unit is refetched when this moves.
    unsigned Reconnections = 0;
};

class SessionManager {
public:
    using BMDModeList = std::vector<std::pair<Tamsel::ResolutionMode, Tamsel::RefreshMode>>;

    static SessionManager* Instance;

    SessionManager() = default;
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Null (and the lock not held) when no session matches, or when the
    // session of GUID reaches another unit (OtherUnitAt).
    std::unique_ptr<SessionHandle> GetSessionByGUID(const std::string& GUID) const;
    // Compares IP with each session's host, in the map's order, passing over
    // sessions that reach another unit than their own.
    std::unique_ptr<SessionHandle> GetSessionByIP(const std::string& IP) const;
    // The session of the unit at IP, connected with one attempt and registered
    // under its GUID when new; null when nothing usable answers there. A
    // session kept for IP that is down, or reached another unit, is
    // reconnected once first and serves only when it reaches its own unit
    // (or nothing, still down). The unit found at IP keeps the session it has
    // under another address; that one moves to IP when it is down there, or
    // reaches another unit.
    std::unique_ptr<SessionHandle> CreateSessionByIP(const std::string& IP);
    // Reconnects the session of GUID when it is down or reaches another unit,
    // and checks which unit it reaches then. True when it reconnected to its
    // own unit (events sent meanwhile are lost).
    bool ReconnectSession(const std::string& GUID);
    // SessionEntry::Reconnections of GUID; 0 when it is not registered.
    unsigned ReconnectionsOf(const std::string& GUID) const;
    // The GUID of the unit that the session of GUID reaches in its unit's
    // place (empty when that unit could not tell it); none when it reaches
    // its own unit, is down or is not registered.
    std::optional<std::string> OtherUnitAt(const std::string& GUID) const;
    // Whether Session reaches another unit than the one it is registered for.
    // A handle held across processed events (a dialog) may see its session
    // reconnected meanwhile: its holder asks before commanding the unit.
    bool ReachesAnotherUnit(const Tamsel::Session* Session) const;
    // The session of GUID whatever unit it reaches, for what concerns the
    // session itself (clearing its callbacks), never for a command.
    std::unique_ptr<SessionHandle> GetRegisteredSession(const std::string& GUID) const;
    bool DeleteSessionByGUID(const std::string& GUID);
    bool DeleteSessionByIP(const std::string& IP);

    mutable std::recursive_mutex Mutex;
    std::unordered_map<std::string, SessionEntry> Sessions;
    // Last known mode of each BMD output per unit GUID, in output order. Lock
    // BMDResolutionCacheMutex only while holding a handle of that unit, and
    // only to copy or replace one list.
    std::unordered_map<std::string, BMDModeList> BMDResolutionCache;
    std::mutex BMDResolutionCacheMutex;
};
