#pragma once
// Byte-vector support of the _libhrlp wrapper: slices with Python's rules,
// positions that stay inside their vector, bytes objects copied in one piece,
// and allocator objects that are freed. Included by the generated wrapper
// after SWIG's runtime, whose types it uses; it is not a standalone header.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace swig {

// bytes and bytearray are copied in one piece instead of one item at a time;
// other sequences are checked SWIG's way, but copied here: a sequence's own
// __getitem__ and __len__ may answer differently when the copy reads it than
// when the check did (SWIG's copy then read a missing item as a null object).
template <> struct traits_asptr<std::vector<unsigned char>> {
    using Bytes = std::vector<unsigned char>;

    static int asptr(PyObject* Obj, Bytes** Vec) {
        const bool IsBytes = PyBytes_Check(Obj);
        if (!IsBytes && !PyByteArray_Check(Obj)) {
            if (Vec && Obj != Py_None && !SWIG_Python_GetSwigThis(Obj) && PySequence_Check(Obj))
                return CopiedItems(Obj, *Vec);
            return traits_asptr_stdseq<Bytes>::asptr(Obj, Vec);
        }
        if (Vec) {
            const char* Data = IsBytes ? PyBytes_AS_STRING(Obj) : PyByteArray_AS_STRING(Obj);
            const Py_ssize_t Size = IsBytes ? PyBytes_GET_SIZE(Obj) : PyByteArray_GET_SIZE(Obj);
            *Vec = new std::vector<unsigned char>(Data, Data + Size);
            return SWIG_NEWOBJ;
        }
        return SWIG_OK;
    }

    // A new vector of Seq's items as they are read now; SWIG_ERROR when one
    // is missing or no byte (Out untouched).
    static int CopiedItems(PyObject* Seq, Bytes*& Out) {
        const Py_ssize_t Size = PySequence_Size(Seq);
        if (Size < 0)
            return SWIG_ERROR;
        auto Copy = std::make_unique<Bytes>();
        for (Py_ssize_t I = 0; I < Size; ++I) {
            SwigVar_PyObject Item = PySequence_GetItem(Seq, I);
            unsigned char Value = 0;
            if (!Item || !SWIG_IsOK(swig::asval(static_cast<PyObject*>(Item), &Value)))
                return SWIG_ERROR;
            Copy->push_back(Value);
        }
        Out = Copy.release();
        return SWIG_NEWOBJ;
    }
};

} // namespace swig

namespace CBytes {

using Bytes = std::vector<uint8_t>;

// A slice resolved against a length, as Python resolves it for lists.
struct Slice {
    Py_ssize_t Start = 0;
    Py_ssize_t Step = 1;
    Py_ssize_t Count = 0; // bytes it names
};

// False with the Python error set (a step of 0, a bound that is not an index,
// a vector that is gone). Needs the interpreter lock. Reading a bound may run
// Python code that changes V, or even deletes it through Self, its Python
// object: V is looked at only after that (a deleted one refused as a deleted
// object is), so the slice is fitted to V's length as it is then.
inline bool Resolve(PyObject* SliceObject, PyObject* Self, const Bytes* V, const char* Function, Slice& Out) {
    Py_ssize_t Stop = 0;
    if (PySlice_Unpack(SliceObject, &Out.Start, &Stop, &Out.Step) < 0)
        return false;
    const SwigPyObject* Held = SWIG_Python_GetSwigThis(Self);
    if (!Held || Held->ptr != V) {
        PyErr_Format(PyExc_ValueError, "invalid null reference in method '%s', argument 1 of type '%s'", Function,
                     "std::vector< uint8_t > *");
        return false;
    }
    Out.Count = PySlice_AdjustIndices(static_cast<Py_ssize_t>(V->size()), &Out.Start, &Stop, Out.Step);
    return true;
}

// False with ValueError set when Object, a vector's Python object converted
// without a copy before a slice's bounds were read, no longer holds Values:
// the bounds' Python code (or a thread it let run) deleted it.
inline bool StillHeld(PyObject* Object, const Bytes* Values, const char* Function) {
    void* Held = nullptr;
    if (SWIG_IsOK(SWIG_ConvertPtr(Object, &Held, swig::type_info<Bytes>(), 0)) && Held == Values)
        return true;
    PyErr_Format(PyExc_ValueError, "invalid null reference in method '%s', argument 3 of type '%s'", Function,
                 "std::vector< unsigned char,std::allocator< unsigned char > > const &");
    return false;
}

inline size_t At(const Slice& S, Py_ssize_t I) {
    return static_cast<size_t>(S.Start + I * S.Step);
}

inline Bytes* Get(const Bytes& V, const Slice& S) {
    if (S.Step == 1)
        return new Bytes(V.begin() + S.Start, V.begin() + S.Start + S.Count);
    auto* Out = new Bytes(static_cast<size_t>(S.Count));
    for (Py_ssize_t I = 0; I < S.Count; ++I)
        (*Out)[static_cast<size_t>(I)] = V[At(S, I)];
    return Out;
}

inline void Set(Bytes& V, const Slice& S, const Bytes& Values) {
    if (S.Step == 1) {
        const Bytes Copy(Values); // Values may be V itself
        V.erase(V.begin() + S.Start, V.begin() + S.Start + S.Count);
        V.insert(V.begin() + S.Start, Copy.begin(), Copy.end());
        return;
    }
    if (Values.size() != static_cast<size_t>(S.Count))
        throw std::invalid_argument("attempt to assign sequence of size " + std::to_string(Values.size()) +
                                    " to extended slice of size " + std::to_string(S.Count));
    const Bytes Copy(Values);
    for (Py_ssize_t I = 0; I < S.Count; ++I)
        V[At(S, I)] = Copy[static_cast<size_t>(I)];
}

inline void Delete(Bytes& V, const Slice& S) {
    std::vector<bool> Gone(V.size());
    for (Py_ssize_t I = 0; I < S.Count; ++I)
        Gone[At(S, I)] = true;
    size_t Index = 0;
    V.erase(std::remove_if(V.begin(), V.end(), [&](uint8_t) { return Gone[Index++]; }), V.end());
}

// The range from I up to J, both clamped into a vector of Length bytes: a
// start at or past the end names nothing.
inline Slice Span(size_t Length, std::ptrdiff_t I, std::ptrdiff_t J) {
    const auto Size = static_cast<std::ptrdiff_t>(Length);
    const std::ptrdiff_t First = std::clamp<std::ptrdiff_t>(I, 0, Size);
    Slice S;
    S.Start = First;
    S.Count = std::clamp<std::ptrdiff_t>(J, First, Size) - First;
    return S;
}

// A position in a byte vector, kept as an index, so that a step past either
// end stops the iteration and a vector that changed is never read outside its
// bytes. Forward positions name the byte at Base; reverse ones, like C++'s
// reverse iterators, the byte before Base.
class Position : public swig::SwigPyIterator {
public:
    enum class Way { Forward, Reverse };

    // Owner: the vector's pointer object, kept alive by the base class. A
    // vector deleted through it reads as empty.
    Position(SwigPyObject* Owner, size_t Base, Way Direction)
        : SwigPyIterator(reinterpret_cast<PyObject*>(Owner)), Owner(Owner), Base(Base), Direction(Direction) {}

    PyObject* value() const override {
        SWIG_PYTHON_THREAD_BEGIN_BLOCK;
        const Bytes* V = Vector();
        size_t Index = 0;
        if (!V || !Element(*V, Index))
            throw swig::stop_iteration();
        return PyLong_FromLong((*V)[Index]);
    }

    swig::SwigPyIterator* incr(size_t N = 1) override {
        Step(N, Direction == Way::Forward);
        return this;
    }

    swig::SwigPyIterator* decr(size_t N = 1) override {
        Step(N, Direction == Way::Reverse);
        return this;
    }

    ptrdiff_t distance(const swig::SwigPyIterator& Other) const override {
        const Position& O = Alike(Other);
        const auto Ahead = static_cast<ptrdiff_t>(O.Base - Base);
        return Direction == Way::Forward ? Ahead : -Ahead;
    }

    bool equal(const swig::SwigPyIterator& Other) const override { return Alike(Other).Base == Base; }

    swig::SwigPyIterator* copy() const override { return new Position(*this); }

    // The index of a forward position in V, if it lies within V's bytes or at its end.
    bool IndexIn(const Bytes* V, size_t& Index) const {
        if (Direction != Way::Forward || Vector() != V || Base > V->size())
            return false;
        Index = Base;
        return true;
    }
    bool IsForward() const { return Direction == Way::Forward; }

private:
    const Bytes* Vector() const { return static_cast<const Bytes*>(Owner->ptr); }

    bool Element(const Bytes& V, size_t& Index) const {
        if (Direction == Way::Forward ? Base >= V.size() : Base == 0 || Base > V.size())
            return false;
        Index = Direction == Way::Forward ? Base : Base - 1;
        return true;
    }

    // Moves N bytes up (towards the end of the vector) or down, never past an end.
    void Step(size_t N, bool Up) {
        const Bytes* V = Vector();
        const size_t Size = V ? V->size() : 0;
        if (Up ? Base > Size || N > Size - Base : N > Base)
            throw swig::stop_iteration();
        Base = Up ? Base + N : Base - N;
    }

    const Position& Alike(const swig::SwigPyIterator& Other) const {
        const auto* O = dynamic_cast<const Position*>(&Other);
        if (!O || O->Owner != Owner || O->Direction != Direction)
            throw std::invalid_argument("bad iterator type");
        return *O;
    }

    SwigPyObject* Owner;
    size_t Base;
    Way Direction;
};

// A copy of From moved N steps; nothing is left behind when a step is refused.
inline swig::SwigPyIterator* Stepped(const swig::SwigPyIterator& From, ptrdiff_t N) {
    std::unique_ptr<swig::SwigPyIterator> Copy(From.copy());
    Copy->advance(N);
    return Copy.release();
}

// A new iterator object at Base of the vector whose Python object is Self.
inline PyObject* NewPosition(PyObject* Self, size_t Base, Position::Way Direction) {
    auto* It = new Position(SWIG_Python_GetSwigThis(Self), Base, Direction);
    return SWIG_NewPointerObj(It, swig::SwigPyIterator::descriptor(), SWIG_POINTER_OWN);
}

// The allocator objects get_allocator makes. Python owns them, and SWIG frees
// an owned object through its type's destroy function, which only the types
// of wrapped classes have: for the allocator it printed a leak warning and
// kept the allocator. Its objects take a type of this module's own, named as
// the shared one, with a destroy function; the registry all SWIG modules share
// stays as SWIG made it.
namespace Allocators {

inline PyObject* Delete(PyObject*, PyObject* Object) {
    auto* Held = reinterpret_cast<SwigPyObject*>(Object);
    delete static_cast<Bytes::allocator_type*>(std::exchange(Held->ptr, nullptr));
    Py_RETURN_NONE;
}

inline swig_type_info* TypeLike(const swig_type_info* Shared) {
    static PyMethodDef DeleteMethod = {"delete_allocator", Delete, METH_O, nullptr};
    static SwigPyClientData Data = {};
    static swig_type_info Own = {};
    if (!Data.destroy) {
        Data.destroy = PyCFunction_New(&DeleteMethod, nullptr); // kept for good
        Own.name = Shared->name;
        Own.str = Shared->str;
        Own.clientdata = &Data;
    }
    return &Own;
}

} // namespace Allocators

// A new owned allocator object holding a copy of A; Shared is the allocator's
// type in the registry.
inline PyObject* NewAllocator(const Bytes::allocator_type& A, const swig_type_info* Shared) {
    return SWIG_NewPointerObj(new Bytes::allocator_type(A), Allocators::TypeLike(Shared),
                              SWIG_POINTER_OWN | SWIG_POINTER_NOSHADOW);
}

} // namespace CBytes
