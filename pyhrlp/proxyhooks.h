#pragma once
// The swiginit hook of every class, checked. The proxy module calls it to bind
// a new pointer object to a proxy instance (a second one is chained to the
// first). SWIG's own took any object: one that was no pointer object crashed
// the chaining, or became an instance's "this" that every later conversion
// followed without end, and chaining a pointer object into its own chain made
// a cycle. Included by the generated wrapper after SWIG's runtime, whose
// unchecked hook libhrlp.i renames; it is not a standalone header.

#undef SWIG_Python_InitShadowInstance

SWIGINTERN PyObject* SWIG_Python_InitShadowInstance(PyObject* Args) {
    PyObject* Obj[2];
    if (!SWIG_Python_UnpackTuple(Args, "swiginit", 2, 2, Obj))
        return nullptr;
    if (!SwigPyObject_Check(Obj[1])) {
        PyErr_Format(PyExc_TypeError, "swiginit: argument 2 must be a SWIG pointer object, not %s",
                     Py_TYPE(Obj[1])->tp_name);
        return nullptr;
    }
    const auto* Added = reinterpret_cast<SwigPyObject*>(Obj[1]);
    // Chaining overwrites Added's link: only a pointer object with no chain of
    // its own, and not already in the instance's, joins it.
    bool Chained = Added->next != nullptr;
    for (const SwigPyObject* Held = SWIG_Python_GetSwigThis(Obj[0]); Held && !Chained;
         Held = reinterpret_cast<const SwigPyObject*>(Held->next))
        Chained = Held == Added;
    if (PyErr_Occurred())
        return nullptr;
    if (Chained) {
        PyErr_SetString(PyExc_TypeError, "swiginit: argument 2 is in a chain of pointer objects already");
        return nullptr;
    }
    return SWIG_Python_InitShadowInstanceUnchecked(Args);
}
