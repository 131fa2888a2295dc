// _libhrlp: the messaging library for Python programs. Proxy classes and
// -threads: the interpreter lock is released around the connection calls,
// which may wait, after the arguments are converted.
%module libhrlp

// The interpreter lock is given up and taken back by the module's own guards;
// the classes' swiginit hooks are the module's own checked one.
%begin %{
#include "threadguards.h"
#define SWIG_Python_InitShadowInstance SWIG_Python_InitShadowInstanceUnchecked
%}

%{
#include "proxyhooks.h"
#include "HRLP.h"
#include "connectioncall.h"

#include <memory>
#include <new>

namespace PyHrlp {
// A copy of Msg, or null with MemoryError set.
inline HRLP::Message* Copied(const HRLP::Message& Msg) {
  try {
    return new HRLP::Message(Msg);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return nullptr;
  }
}
} // namespace PyHrlp
%}

// Messages and byte vectors keep the lock: Python code may share one between
// threads, and neither is locked otherwise. Their work never waits.
%nothreadallow;
%threadallow HRLP::Connection::Connection;
// A move only hands a pointer over, and under the lock no call can be pinning
// the connection moved from (connectioncall.h).
%nothreadallow HRLP::Connection::Connection(Connection&&);
%threadallow HRLP::Connection::~Connection;
%threadallow HRLP::Connection::Recv;
%threadallow HRLP::Connection::ExecTask;
%threadallow HRLP::Connection::PopNextTaskRequest;
%threadallow HRLP::Connection::IsConnected;
%threadallow HRLP::Connection::SetTaskTimeoutSecs;
%threadallow HRLP::Connection::Send;
%threadallow HRLP::Connection::Shutdown;

%include <stdint.i>
%include <std_string.i>
// Before the iterator class, whose standard exceptions then become ValueError
// and IndexError rather than wrapped exception objects.
%include <std_except.i>

// ---------------------------------------------------------------- objects
// (before the vector and iterator classes, which these rules cover as well)

// A message argument of None is refused before the library is entered. Once
// the lock is given up, another thread may change or delete the message: the
// library gets a copy made before.
%typemap(check, noblock=1) HRLP::Message *Task (std::unique_ptr<HRLP::Message> sent),
                           HRLP::Message *Msg (std::unique_ptr<HRLP::Message> sent) {
  if (!$1) { %argument_nullref("$type", $symname, $argnum); }
  sent.reset(PyHrlp::Copied(*$1));
  if (!sent) SWIG_fail;
  $1 = sent.get();
}

// The object itself: None, or an object already deleted, is refused. A
// delete clears the pointer as well as disowning it, so that later use of the
// Python object raises ValueError instead of reaching freed memory; an object
// Python does not own is not deleted.
%typemap(in, noblock=1) SWIGTYPE *self (void *argp = 0, int res = 0, bool released = false) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) { %argument_fail(res, "$type", $symname, $argnum); }
  if (!argp) { %argument_nullref("$type", $symname, $argnum); }
  if ($disown) {
    if (!SWIG_IsOK(SWIG_ConvertPtr($input, &argp, $descriptor, SWIG_POINTER_RELEASE))) {
      %releasenotowned_fail(SWIG_ERROR_RELEASE_NOT_OWNED, "$type", $symname, $argnum);
    }
    released = true;
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
// Converting a later argument may run Python code (a sequence's own
// __getitem__) that deletes the object: it is looked at again once every
// argument is converted (self is always the first one).
%typemap(check, noblock=1) SWIGTYPE *self {
  if (!released$argnum && !(SWIG_IsOK(SWIG_ConvertPtr(swig_obj[0], &argp$argnum, $descriptor, 0)) && argp$argnum == $1)) {
    %argument_nullref("$type", $symname, $argnum);
  }
}

// Rvalue references are moved from, and their object stays owned by Python
// and usable (SWIG's own typemap would take it over and delete it).
%typemap(in, noblock=1) SWIGTYPE && (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) { %argument_fail(res, "$type", $symname, $argnum); }
  if (!argp) { %argument_nullref("$type", $symname, $argnum); }
  $1 = %reinterpret_cast(argp, $ltype);
}

// Raw pointers: None only, for the empty message and for no bytes. Another
// object's address would be read as a message or as bytes unchecked.
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER) void *Raw, void const *Data "$1 = $input == Py_None;"
%typemap(in, noblock=1) void *Raw, void const *Data {
  if ($input != Py_None) { %argument_fail(SWIG_TypeError, "$type", $symname, $argnum); }
  $1 = 0;
}
%typemap(check, noblock=1) (void const *Data, size_t const Size) {
  if (!$1 && $2) { %argument_nullref("$1_type", $symname, $argnum); }
}

%typemap(out) std::vector<uint8_t> Pop_Bytes {
  const std::vector<uint8_t>& Bytes = $1;
  $result = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(Bytes.data()), static_cast<Py_ssize_t>(Bytes.size()));
}

// What a library call or a vector operation throws becomes a Python exception;
// the end of the thread (threadguards.h) passes.
%define %caught(Action)
  try {
    Action
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const std::out_of_range& e) {
    SWIG_exception_fail(SWIG_IndexError, e.what());
  } catch (const std::invalid_argument& e) {
    SWIG_exception_fail(SWIG_ValueError, e.what());
  } catch (const std::bad_alloc&) {
    SWIG_exception_fail(SWIG_MemoryError, "out of memory");
  } catch (const std::length_error& e) {
    SWIG_exception_fail(SWIG_MemoryError, e.what());
  } catch (const std::exception& e) {
    SWIG_exception_fail(SWIG_RuntimeError, e.what());
  } catch (...) {
    SWIG_exception_fail(SWIG_RuntimeError, "unknown exception");
  }
%enddef
%exception { %caught($action) }

// A connection call that gives the lock up pins its connection first, and in
// the main thread runs the signal handlers while it waits (connectioncall.h).
%define %connection_call(Member)
%exception HRLP::Connection::Member {
  PyHrlp::ConnectionCall Call(*arg1);
  arg1 = Call.Connection();
  %caught($action)
  if (Call.Raised()) SWIG_fail;
}
%enddef
%connection_call(Recv)
%connection_call(ExecTask)
%connection_call(PopNextTaskRequest)
%connection_call(IsConnected)
%connection_call(SetTaskTimeoutSecs)
%connection_call(Send)
%connection_call(Shutdown)

// Python programs have no way of their own to tell a connection that cannot
// listen on its port from one waiting for its peer: the library's line says so.
%define %listening_constructor(Parameters)
%exception HRLP::Connection::Connection Parameters {
  %caught($action)
  result->LogFailedListen();
}
%enddef
%listening_constructor((uint16_t const))
%listening_constructor(())

// ---------------------------------------------------------------- CBytes

%include "cbytes.i"

%template(CBytes) std::vector<uint8_t>;

// ---------------------------------------------------------------- library

// Every message the library returns is new, and Python's to delete.
%newobject HRLP::Connection::Recv;
%newobject HRLP::Connection::ExecTask;
%newobject HRLP::Connection::PopNextTaskRequest;
%newobject HRLP::Message::NewTask;
%newobject HRLP::Message::NewTaskReply;

%extend HRLP::Message {
  uint64_t GetPointerAsInteger() const { return reinterpret_cast<uintptr_t>($self); }
}
%extend HRLP::Connection {
  uint64_t GetPointerAsInteger() const { return reinterpret_cast<uintptr_t>($self); }
}

// The copy constructor is tried first and takes every message; the moving one
// stays listed in the overload text only.
%warnfilter(SWIGWARN_LANG_OVERLOAD_SHADOW) HRLP::Message::Message;

%include "HRLP.h"
