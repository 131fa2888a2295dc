// State and playback event callbacks into Python. Each session has one entry
// per registry, holding the callable and the user data; the entry's address
// is the context the library hands back. The registries are only touched with
// the interpreter lock held; the library calls are made with it released,
// since the library waits for running callbacks, which need the lock.

#include "bindings.h"

#include "TamselSession.h"

#include <exception>
#include <map>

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

// No Python code runs once the interpreter is shutting down: a thread that
// took the lock then would be stopped by the interpreter.
bool InterpreterAvailable() {
    return Py_IsInitialized() && !_Py_IsFinalizing();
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

void StateEventFunc(StateEventType type, void* context) {
    if (context == nullptr || !InterpreterAvailable()) {
        return;
    }
    py::gil_scoped_acquire locked;
    Deliver(*static_cast<const CallbackEntry*>(context), "state event callback", type);
}

void PBEventFunc(PlaybackEventType event, int32_t pk, int32_t position, void* context) {
    if (context == nullptr || !InterpreterAvailable()) {
        return;
    }
    py::gil_scoped_acquire locked;
    Deliver(*static_cast<const CallbackEntry*>(context), "playback event callback", event, pk, position);
}

CallbackEntry& StoreEntry(CallbackRegistry& registry, const Session& session, py::object callable,
                          py::object userData) {
    CallbackEntry& entry = registry[&session];
    entry.Callable = std::move(callable);
    entry.UserData = std::move(userData);
    return entry;
}

} // namespace

void init_callbacks(SessionClass& session) {
    session.def("SetStateEventCallback", [](Session& s, StateEventType type, py::object callable, py::object userData) {
        if (callable.is_none()) {
            // The entry stays: other types may still call it.
            py::gil_scoped_release unlocked;
            s.SetStateEventCallback(type, nullptr, nullptr);
            return;
        }
        CallbackEntry& entry = StoreEntry(StateEventRegistry(), s, std::move(callable), std::move(userData));
        py::gil_scoped_release unlocked;
        s.SetStateEventCallback(type, &StateEventFunc, &entry);
    });
    session.def("SetPlaybackEventCallback", [](Session& s, py::object callable, py::object userData) {
        if (callable.is_none()) {
            py::gil_scoped_release unlocked;
            s.SetPlaybackEventCallback(nullptr, nullptr);
            return;
        }
        CallbackEntry& entry = StoreEntry(PlaybackEventRegistry(), s, std::move(callable), std::move(userData));
        py::gil_scoped_release unlocked;
        s.SetPlaybackEventCallback(&PBEventFunc, &entry);
    });
}

void forget_callbacks(const Session* session) {
    StateEventRegistry().erase(session);
    PlaybackEventRegistry().erase(session);
}

} // namespace PyTamsel
