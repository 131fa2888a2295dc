/*
 * Holds the module's shared state: the preferences object in a heap slot that outlives static
 * destruction, the window flag, and a str-to-UTF-8 helper.
 */
#include "moduledata.h"

namespace Kelvane {

py::object& Prefs() {
    // Deliberately never deleted; the exit handler releases the reference.
    static py::object* const Object = new py::object();
    return *Object;
}

std::atomic<bool> ShowDialog{false};

std::string Utf8Text(py::handle Value, const char* What) {
    if (!PyUnicode_Check(Value.ptr())) {
        PyErr_Format(PyExc_TypeError, "%s must be a str, not %s", What, Py_TYPE(Value.ptr())->tp_name);
        throw py::error_already_set();
    }
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(Value.ptr(), &size);
    if (text == nullptr) {
        throw py::error_already_set();
    }
    // The length comes from size, so embedded NUL characters are kept.
    return std::string(text, static_cast<size_t>(size));
}

} // namespace Kelvane
