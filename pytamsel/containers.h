#pragma once
// Python objects read from a record's list or map attribute stand for the
// elements inside the record. Replacing such a container would free the
// elements under them, so the old elements move, unchanged in place, into
// storage of their own that lives as long as a Python object still refers to
// one of them. Those objects then show the values the elements had when the
// container was replaced.

#include <pybind11/pybind11.h>

#include <memory>
#include <utility>
#include <vector>

namespace PyTamsel {

namespace py = pybind11;

namespace detail {

template <typename T> const void* ElementAddress(const T& Element) {
    return &Element;
}
template <typename K, typename V> const void* ElementAddress(const std::pair<const K, V>& Entry) {
    return &Entry.second;
}

template <typename Container> void KeepAliveWhileReferenced(std::unique_ptr<Container> Retired) {
    auto& instances = py::detail::get_internals().registered_instances;
    std::vector<py::handle> referrers;
    for (const auto& element : *Retired) {
        const auto range = instances.equal_range(ElementAddress(element));
        for (auto it = range.first; it != range.second; ++it) {
            referrers.emplace_back(reinterpret_cast<PyObject*>(it->second));
        }
    }
    if (referrers.empty()) {
        return;
    }
    py::capsule owner(Retired.release(), [](void* storage) { delete static_cast<Container*>(storage); });
    for (py::handle referrer : referrers) {
        py::detail::keep_alive_impl(referrer, owner);
    }
}

} // namespace detail

// Gives Field the contents of Value. Needs the interpreter lock.
template <typename Container> void ReplaceContainer(Container& Field, Container&& Value) {
    // Moving a standard container keeps its elements where they are.
    auto retired = std::make_unique<Container>(std::move(Field));
    Field = std::move(Value);
    detail::KeepAliveWhileReferenced(std::move(retired));
}

} // namespace PyTamsel
