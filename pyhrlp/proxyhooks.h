#pragma once
// The swiginit and swigregister hooks of every class, checked. Included by
// the generated wrapper after SWIG's runtime; it is not a standalone header.

// swiginit: the proxy module calls it to bind a new pointer object to a proxy
// instance (a second one is chained to the first). SWIG's own took any
// object: one that was no pointer object crashed the chaining, or became an
// instance's "this" that every later conversion followed without end, and
// chaining a pointer object into its own chain made a cycle. libhrlp.i
// renames SWIG's hook to the unchecked one this one calls.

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

// swigregister: the proxy module calls it for each class at import (again
// when it is imported again or reloaded) to name the class whose instances
// wrap the objects of that type the module returns, and whose __swig_destroy__
// frees them. SWIG's own took any object: None, or a class whose
// __swig_destroy__ was no function of this module, crashed the interpreter
// then or when the next object of the type was freed, or made the next object
// returned fail and leak. A proxy class is a class whose __swig_destroy__ is
// this module's delete function of the type: the proxy module's classes,
// their subclasses, and the same classes made again by a reload.

// The delete functions SWIG generates later.
extern "C" {
SWIGINTERN PyObject* _wrap_delete_SwigPyIterator(PyObject*, PyObject*);
SWIGINTERN PyObject* _wrap_delete_CBytes(PyObject*, PyObject*);
SWIGINTERN PyObject* _wrap_delete_Message(PyObject*, PyObject*);
SWIGINTERN PyObject* _wrap_delete_Connection(PyObject*, PyObject*);
}

namespace PyHrlp {

struct DeleteFunction {
    PyCFunction Function;
    const char* Name;
};

inline DeleteFunction DeleteFunctionOf(const swig_type_info* Type) {
    if (Type == SWIGTYPE_p_swig__SwigPyIterator)
        return {_wrap_delete_SwigPyIterator, "delete_SwigPyIterator"};
    if (Type == SWIGTYPE_p_std__vectorT_unsigned_char_std__allocatorT_unsigned_char_t_t)
        return {_wrap_delete_CBytes, "delete_CBytes"};
    if (Type == SWIGTYPE_p_HRLP__Message)
        return {_wrap_delete_Message, "delete_Message"};
    return {_wrap_delete_Connection, "delete_Connection"};
}

// Makes Class the proxy class of Type; false with TypeError set when it is none.
inline bool RegisterProxyClass(swig_type_info* Type, PyObject* Class) {
    if (!PyType_Check(Class)) {
        PyErr_Format(PyExc_TypeError, "swigregister: argument 1 must be a class, not %s", Py_TYPE(Class)->tp_name);
        return false;
    }
    const DeleteFunction Expected = DeleteFunctionOf(Type);
    PyObject* Destroy = PyObject_GetAttrString(Class, "__swig_destroy__");
    if (!Destroy && !PyErr_ExceptionMatches(PyExc_AttributeError))
        return false;
    PyErr_Clear();
    if (!Destroy || !PyCFunction_Check(Destroy) || PyCFunction_GET_FUNCTION(Destroy) != Expected.Function) {
        Py_XDECREF(Destroy);
        PyErr_Format(PyExc_TypeError,
                     "swigregister: argument 1 must be a proxy class of '%s', whose __swig_destroy__ is %s",
                     SWIG_TypePrettyName(Type), Expected.Name);
        return false;
    }
    // SWIG's client data of a class, made from the function checked here: its
    // own would read __swig_destroy__ again, which a class may answer
    // differently the second time.
    auto* Data = static_cast<SwigPyClientData*>(std::calloc(1, sizeof(SwigPyClientData)));
    if (!Data) {
        Py_DECREF(Destroy);
        PyErr_NoMemory();
        return false;
    }
    Py_INCREF(Class);
    Data->klass = Class;
    Py_INCREF(Class);
    Data->newargs = Class;   // a class makes its own instances: no newraw
    Data->destroy = Destroy; // called with the pointer object itself (METH_O): no delargs
    SWIG_TypeNewClientData(Type, Data);
    return true;
}

} // namespace PyHrlp

// SWIG's hook does SWIG_TypeNewClientData(Type, SWIG_NewClientData(obj)) and
// returns None; these make it register the class or return with the error.
#undef SWIG_NewClientData
#define SWIG_NewClientData(Class) (Class)
#define SWIG_TypeNewClientData(Type, Class)                                                                            \
    if (!PyHrlp::RegisterProxyClass(Type, Class))                                                                      \
    return nullptr
