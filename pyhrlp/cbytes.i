// CBytes, SWIG's standard vector of bytes, with its unsafe corners closed:
// slices follow Python's list rules (SWIG reads a slice object without the
// interpreter lock, and returns the whole vector for a start past its end);
// positions know their vector and stay within it; reading or removing outside
// the bytes raises IndexError. Included by libhrlp.i before the template.

// Like every vector operation (libhrlp.i), the iterator class keeps the
// interpreter lock: its positions read their vector through its Python
// object, and its copies and destructor count references.

// Steps move a position and give back the object the caller holds. SWIG gave
// a second object for the same position, which did not own it and outlived it
// (incr, decr, advance), or took the ownership over and lost it when the step
// was refused (+= and -=).
%feature("del", "0") swig::SwigPyIterator::operator+=;
%feature("new", "0") swig::SwigPyIterator::operator+=;
%feature("del", "0") swig::SwigPyIterator::operator-=;
%feature("new", "0") swig::SwigPyIterator::operator-=;
%typemap(out, noblock=1) swig::SwigPyIterator *incr, swig::SwigPyIterator *decr, swig::SwigPyIterator *advance,
                         swig::SwigPyIterator & {
  (void)$1; // the position stepped: the one swig_obj[0] holds
  $result = swig_obj[0];
  Py_INCREF($result);
}
// + and - free the copy they made when the step is refused.
%feature("action") swig::SwigPyIterator::operator+(ptrdiff_t n) const "result = CBytes::Stepped(*arg1, arg2);"
%feature("action") swig::SwigPyIterator::operator-(ptrdiff_t n) const "result = CBytes::Stepped(*arg1, -arg2);"

// The iterator's operators answer NotImplemented for operands they cannot
// take, so that Python tries the other operand. SWIG's answered so for a
// wrong number of arguments as well (-: with that error still set, which
// Python turned into SystemError); they count their arguments first, and a
// wrong count raises TypeError, as in every other function. SWIG's wrappers
// are renamed to the uncounted ones the counting ones call.
%begin %{
#define _wrap_SwigPyIterator___eq__ _wrap_SwigPyIterator___eq__Uncounted
#define _wrap_SwigPyIterator___ne__ _wrap_SwigPyIterator___ne__Uncounted
#define _wrap_SwigPyIterator___add__ _wrap_SwigPyIterator___add__Uncounted
#define _wrap_SwigPyIterator___sub__ _wrap_SwigPyIterator___sub__Uncounted
%}

%include <std_vector.i>

%wrapper %{
#undef _wrap_SwigPyIterator___eq__
#undef _wrap_SwigPyIterator___ne__
#undef _wrap_SwigPyIterator___add__
#undef _wrap_SwigPyIterator___sub__
#define CBYTES_COUNTED_OPERATOR(Name)                                                                           \
  SWIGINTERN PyObject *_wrap_SwigPyIterator_##Name(PyObject *self, PyObject *args) {                            \
    PyObject *operands[2];                                                                                      \
    if (!SWIG_Python_UnpackTuple(args, "SwigPyIterator_" #Name, 2, 2, operands)) return NULL;                   \
    return _wrap_SwigPyIterator_##Name##Uncounted(self, args);                                                  \
  }
CBYTES_COUNTED_OPERATOR(__eq__)
CBYTES_COUNTED_OPERATOR(__ne__)
CBYTES_COUNTED_OPERATOR(__add__)
CBYTES_COUNTED_OPERATOR(__sub__)
#undef CBYTES_COUNTED_OPERATOR
%}

%fragment("CBytesSupport", "header", fragment="StdVectorTraits", fragment="SwigPyIterator_T") %{
#include "cbytessupport.h"
%}
%fragment("CBytesSupport");

// Iterators are positions that know their vector (see cbytessupport.h).
%typemap(out, noblock=1) std::vector<unsigned char>::iterator begin, std::vector<unsigned char>::iterator end,
                         std::vector<unsigned char>::iterator erase, std::vector<unsigned char>::iterator insert {
  $result = CBytes::NewPosition(swig_obj[0], %static_cast($1, const $type &) - arg1->begin(), CBytes::Position::Way::Forward);
}
%typemap(out, noblock=1) std::vector<unsigned char>::reverse_iterator rbegin,
                         std::vector<unsigned char>::reverse_iterator rend {
  $result = CBytes::NewPosition(swig_obj[0], %static_cast($1, const $type &).base() - arg1->begin(), CBytes::Position::Way::Reverse);
}
%typemap(out, noblock=1) swig::SwigPyIterator *iterator {
  delete $1;
  $result = CBytes::NewPosition(swig_obj[0], 0, CBytes::Position::Way::Forward);
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) std::vector<unsigned char>::iterator pos,
    std::vector<unsigned char>::iterator first, std::vector<unsigned char>::iterator last {
  {
    swig::SwigPyIterator *iter = 0;
    int res = SWIG_ConvertPtr($input, %as_voidptrptr(&iter), swig::SwigPyIterator::descriptor(), 0);
    const CBytes::Position *pos = SWIG_IsOK(res) && iter ? dynamic_cast<const CBytes::Position *>(iter) : 0;
    $1 = pos && pos->IsForward();
  }
}
// A position of another vector, or past this one's end, is refused.
%typemap(in, noblock=1) std::vector<unsigned char>::iterator pos (swig::SwigPyIterator *iter = 0, int res, size_t index = 0),
    std::vector<unsigned char>::iterator first (swig::SwigPyIterator *iter = 0, int res, size_t index = 0),
    std::vector<unsigned char>::iterator last (swig::SwigPyIterator *iter = 0, int res, size_t index = 0) {
  res = SWIG_ConvertPtr($input, %as_voidptrptr(&iter), swig::SwigPyIterator::descriptor(), 0);
  {
    const CBytes::Position *pos = SWIG_IsOK(res) && iter ? dynamic_cast<const CBytes::Position *>(iter) : 0;
    if (!pos || !pos->IsForward()) { %argument_fail(SWIG_TypeError, "$type", $symname, $argnum); }
    if (!pos->IndexIn(arg1, index)) { SWIG_exception_fail(SWIG_IndexError, "position out of range"); }
  }
  $1 = arg1->begin() + index;
}

// Slices follow Python's rules.
%define %cbytes_slice_action(Work)
  {
    CBytes::Slice slice;
    if (!CBytes::Resolve(reinterpret_cast<PyObject *>(arg2), swig_obj[0], arg1, "$symname", slice)) SWIG_fail;
    Work;
  }
%enddef
%feature("action") std::vector<uint8_t>::__getitem__(PySliceObject *) {
  %cbytes_slice_action(result = CBytes::Get(*arg1, slice))
}
// The values may be another vector's object, which the bounds' Python code
// may delete: it is looked at again once they are read.
%feature("action") std::vector<uint8_t>::__setitem__(PySliceObject *, std::vector<unsigned char,std::allocator<unsigned char> > const &) {
  %cbytes_slice_action(
    if (!SWIG_IsNewObj(res3) && !CBytes::StillHeld(swig_obj[2], arg3, "$symname")) SWIG_fail;
    CBytes::Set(*arg1, slice, *arg3))
}
%feature("action") std::vector<uint8_t>::__setitem__(PySliceObject *) {
  %cbytes_slice_action(CBytes::Delete(*arg1, slice))
}
%feature("action") std::vector<uint8_t>::__delitem__(PySliceObject *) {
  %cbytes_slice_action(CBytes::Delete(*arg1, slice))
}
// The range functions take a start and an end, clamped into the vector.
%feature("action") std::vector<uint8_t>::__getslice__ "result = CBytes::Get(*arg1, CBytes::Span(arg1->size(), arg2, arg3));"
%feature("action") std::vector<uint8_t>::__setslice__(difference_type, difference_type)
  "CBytes::Delete(*arg1, CBytes::Span(arg1->size(), arg2, arg3));"
%feature("action") std::vector<uint8_t>::__setslice__(difference_type, difference_type, std::vector<unsigned char,std::allocator<unsigned char> > const &)
  "CBytes::Set(*arg1, CBytes::Span(arg1->size(), arg2, arg3), *arg4);"
%feature("action") std::vector<uint8_t>::__delslice__ "CBytes::Delete(*arg1, CBytes::Span(arg1->size(), arg2, arg3));"

// The allocator object frees its allocator (see cbytessupport.h).
%typemap(out, noblock=1) std::vector<unsigned char>::allocator_type get_allocator {
  $result = CBytes::NewAllocator($1, $descriptor(std::allocator<unsigned char> *));
}

// Reading or removing outside the bytes raises IndexError.
%feature("action") std::vector<uint8_t>::front %{
  if (arg1->empty()) throw std::out_of_range("front of empty container");
  result = &arg1->front();
%}
%feature("action") std::vector<uint8_t>::back %{
  if (arg1->empty()) throw std::out_of_range("back of empty container");
  result = &arg1->back();
%}
%feature("action") std::vector<uint8_t>::pop_back %{
  if (arg1->empty()) throw std::out_of_range("pop_back from empty container");
  arg1->pop_back();
%}
%feature("action") std::vector<uint8_t>::erase(iterator) %{
  {
    const std::vector<uint8_t>::iterator Pos = arg2;
    if (Pos == arg1->end()) throw std::out_of_range("erase at the end position");
    result = arg1->erase(Pos);
  }
%}
%feature("action") std::vector<uint8_t>::erase(iterator, iterator) %{
  {
    const std::vector<uint8_t>::iterator First = arg2, Last = arg3;
    if (Last < First) throw std::out_of_range("erase of a range that ends before it starts");
    result = arg1->erase(First, Last);
  }
%}

