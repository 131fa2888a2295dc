// State and playback event callbacks into Python. Each session has one entry
// per registry, holding the callable and the user data; the entry's address
// is the context the library hands back. The registries are only touched with
// the interpreter lock held; the library calls are made with it released,
// since the library waits for running callbacks, which need the lock. At
// interpreter exit every registration is cleared before the interpreter
// finalises, so no library thread is left inside Python code.

#include "bindings.h"
#include "lockreleased.h"

#include "TamselSession.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace PyTamsel {

namespace {

using namespace Tamsel;

struct CallbackEntry {
    py::object Callable;
    py::object UserData;
};
// Map entries stay where they are while they exist, so their addresses can
// serve as contexts.
using CallbackRegistry = std::map<const Session*, CallbackEntry>;

// Made on first use and never freed: callbacks may come until the process ends.
CallbackRegistry& StateEventRegistry() {
    static auto* registry = new CallbackRegistry;
    return *registry;
}
CallbackRegistry& PlaybackEventRegistry() {
    static auto* registry = new CallbackRegistry;
    return *registry;
}

// Sessions with registrations that a thread is deleting right now, with the
// lock released. Their Python objects are already gone, so the exit cannot
// keep them alive: it leaves their callbacks to the deletion, which clears
// them, and waits for it. Made on first use and never freed, like the
// registries.
struct Deletions {
    std::mutex Mutex;
    std::condition_variable Done;
    std::set<const Session*> Going;
};
Deletions& SessionDeletions() {
    static auto* deletions = new Deletions;
    return *deletions;
}

// Set at interpreter exit, before the interpreter finalises: from then on no
// callback runs Python code. A library thread inside Python code during
// finalisation would be stopped by the interpreter in the middle of the
// library's own code.
std::atomic<bool> InterpreterExiting{false};

bool InterpreterFinalizing() {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing();
#else
    return _Py_IsFinalizing();
#endif
}

bool InterpreterAvailable() {
    return !InterpreterExiting && Py_IsInitialized() && !InterpreterFinalizing();
}

// Calls the entry's callable with Args and its user data. Needs the lock. An
// exception from the callable is reported as unraisable and goes no further.
template <typename... Args> void Deliver(const CallbackEntry& entry, const char* where, Args&&... args) {
    // Own references: the entry may be replaced while the callable runs.
    const py::object callable = entry.Callable;
    const py::object userData = entry.UserData;
    if (!callable || !PyCallable_Check(callable.ptr())) {
        return;
    }
    try {
        callable(std::forward<Args>(args)..., userData);
    } catch (py::error_already_set& error) {
        error.discard_as_unraisable(where);
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
        PyErr_WriteUnraisable(callable.ptr());
    }
}

// Takes the lock for the library's thread and delivers, unless the
// interpreter is going away.
template <typename... Args> void EnterPython(void* context, const char* where, Args... args) {
    if (context == nullptr || !InterpreterAvailable()) {
        return;
    }
    py::gil_scoped_acquire locked;
    if (InterpreterExiting) { // set while this thread waited for the lock
        return;
    }
    Deliver(*static_cast<const CallbackEntry*>(context), where, args...);
}

void StateEventFunc(StateEventType type, void* context) {
    EnterPython(context, "state event callback", type);
}

void PBEventFunc(PlaybackEventType event, int32_t pk, int32_t position, void* context) {
    EnterPython(context, "playback event callback", event, pk, position);
}

CallbackEntry& StoreEntry(CallbackRegistry& registry, const Session& session, py::object callable,
                          py::object userData) {
    CallbackEntry& entry = registry[&session];
    entry.Callable = std::move(callable);
    entry.UserData = std::move(userData);
    return entry;
}

// At interpreter exit: stops callbacks into Python and clears every
// registration, which returns once no callback is running any more. A session
// of the registries without a Python object is being deleted by another
// thread (or was, and that thread waits for the lock to drop its entries):
// it is not touched, and its deletion is waited for.
void StopCallbacksAtExit() {
    InterpreterExiting = true;
    std::vector<py::object> keepAlive; // the sessions' Python objects, while the lock is released
    std::vector<Session*> stateSessions;
    std::vector<Session*> playbackSessions;
    auto& instances = py::detail::get_internals().registered_instances;
    auto collect = [&](const CallbackRegistry& registry, std::vector<Session*>& sessions) {
        for (const auto& [session, entry] : registry) {
            const auto range = instances.equal_range(session);
            if (range.first == range.second) {
                continue;
            }
            for (auto it = range.first; it != range.second; ++it) {
                keepAlive.push_back(py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(it->second)));
            }
            sessions.push_back(const_cast<Session*>(session));
        }
    };
    collect(StateEventRegistry(), stateSessions);
    collect(PlaybackEventRegistry(), playbackSessions);

    const LockReleased unlocked;
    for (Session* session : stateSessions) {
        for (auto type : {TAMSEL_STATE_PRESETS, TAMSEL_STATE_PRESETSTATES, TAMSEL_STATE_ASSETS, TAMSEL_STATE_HWSTATE,
                          TAMSEL_STATE_TIMECODE}) {
            session->SetStateEventCallback(type, nullptr, nullptr);
        }
    }
    for (Session* session : playbackSessions) {
        session->SetPlaybackEventCallback(nullptr, nullptr);
    }
    Deletions& deletions = SessionDeletions();
    std::unique_lock<std::mutex> waiting(deletions.Mutex);
    deletions.Done.wait(waiting, [&] { return deletions.Going.empty(); });
}

} // namespace

void init_callbacks(SessionClass& session) {
    session.def("SetStateEventCallback", [](Session& s, StateEventType type, py::object callable, py::object userData) {
        if (callable.is_none()) {
            // The entry stays: other types may still call it.
            const LockReleased unlocked;
            s.SetStateEventCallback(type, nullptr, nullptr);
            return;
        }
        if (InterpreterExiting) {
            return;
        }
        CallbackEntry& entry = StoreEntry(StateEventRegistry(), s, std::move(callable), std::move(userData));
        const LockReleased unlocked;
        s.SetStateEventCallback(type, &StateEventFunc, &entry);
    });
    session.def("SetPlaybackEventCallback", [](Session& s, py::object callable, py::object userData) {
        if (callable.is_none()) {
            const LockReleased unlocked;
            s.SetPlaybackEventCallback(nullptr, nullptr);
            return;
        }
        if (InterpreterExiting) {
            return;
        }
        CallbackEntry& entry = StoreEntry(PlaybackEventRegistry(), s, std::move(callable), std::move(userData));
        const LockReleased unlocked;
        s.SetPlaybackEventCallback(&PBEventFunc, &entry);
    });

    py::module_::import("atexit").attr("register")(py::cpp_function(&StopCallbacksAtExit));
}

void begin_deletion(const Session* session) {
    if (!StateEventRegistry().count(session) && !PlaybackEventRegistry().count(session)) {
        return;
    }
    Deletions& deletions = SessionDeletions();
    const std::lock_guard<std::mutex> locked(deletions.Mutex);
    deletions.Going.insert(session);
}

void end_deletion(const Session* session) {
    Deletions& deletions = SessionDeletions();
    const std::lock_guard<std::mutex> locked(deletions.Mutex);
    if (deletions.Going.erase(session) != 0) {
        deletions.Done.notify_all();
    }
}

void forget_callbacks(const Session* session) {
    StateEventRegistry().erase(session);
    PlaybackEventRegistry().erase(session);
}

} // namespace PyTamsel
