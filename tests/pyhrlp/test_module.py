"""The module as a whole: its function table, argument counting and the shared type registry."""
import re
import subprocess
import sys

import pytest

import _libhrlp
import libhrlp
from conftest import raises_exactly

ITERATOR = ["delete_SwigPyIterator", "SwigPyIterator_value", "SwigPyIterator_incr", "SwigPyIterator_decr",
            "SwigPyIterator_distance", "SwigPyIterator_equal", "SwigPyIterator_copy", "SwigPyIterator_next",
            "SwigPyIterator___next__", "SwigPyIterator_previous", "SwigPyIterator_advance",
            "SwigPyIterator___eq__", "SwigPyIterator___ne__", "SwigPyIterator___iadd__", "SwigPyIterator___isub__",
            "SwigPyIterator___add__", "SwigPyIterator___sub__", "SwigPyIterator_swigregister"]
CBYTES = ["CBytes_iterator", "CBytes___nonzero__", "CBytes___bool__", "CBytes___len__", "CBytes___getslice__",
          "CBytes___setslice__", "CBytes___delslice__", "CBytes___delitem__", "CBytes___getitem__",
          "CBytes___setitem__", "CBytes_pop", "CBytes_append", "CBytes_empty", "CBytes_size", "CBytes_swap",
          "CBytes_begin", "CBytes_end", "CBytes_rbegin", "CBytes_rend", "CBytes_clear", "CBytes_get_allocator",
          "CBytes_pop_back", "CBytes_erase", "new_CBytes", "CBytes_push_back", "CBytes_front", "CBytes_back",
          "CBytes_assign", "CBytes_resize", "CBytes_insert", "CBytes_reserve", "CBytes_capacity", "delete_CBytes",
          "CBytes_swigregister", "CBytes_swiginit"]
MESSAGE = ["Message_Pop_String", "Message_Pop_Int", "Message_Pop_Bool", "Message_Pop_Float", "Message_Pop_Bytes",
           "Message_Push_String", "Message_Push_Int", "Message_Push_Float", "Message_Push_Bytes",
           "Message_Push_Bool", "Message_Rewind", "Message_VerifyTypes", "Message_GetTypes", "Message_GetID",
           "Message_GetTaskID", "Message_IsTaskRequest", "Message_IsTaskMsg", "new_Message", "delete_Message",
           "Message_NewTask", "Message_NewTaskReply", "Message_GetPointerAsInteger", "Message_swigregister",
           "Message_swiginit"]
CONNECTION = ["delete_Connection", "new_Connection", "Connection_Recv", "Connection_ExecTask",
              "Connection_PopNextTaskRequest", "Connection_IsConnected", "Connection_SetTaskTimeoutSecs",
              "Connection_Send", "Connection_Shutdown", "Connection_GetPointerAsInteger", "Connection_swigregister",
              "Connection_swiginit"]

# Functions that take their one argument directly rather than an argument tuple.
SINGLE = {"delete_SwigPyIterator", "SwigPyIterator_value", "SwigPyIterator_copy", "SwigPyIterator_next",
          "SwigPyIterator___next__", "SwigPyIterator_previous", "SwigPyIterator_swigregister",
          "CBytes_iterator", "CBytes___nonzero__", "CBytes___bool__", "CBytes___len__", "CBytes_pop",
          "CBytes_empty", "CBytes_size", "CBytes_begin", "CBytes_end", "CBytes_rbegin", "CBytes_rend",
          "CBytes_clear", "CBytes_get_allocator", "CBytes_pop_back", "CBytes_front", "CBytes_back",
          "CBytes_capacity", "delete_CBytes", "CBytes_swigregister",
          "Message_Pop_String", "Message_Pop_Int", "Message_Pop_Bool", "Message_Pop_Float", "Message_Pop_Bytes",
          "Message_Rewind", "Message_GetTypes", "Message_GetID", "Message_GetTaskID", "Message_IsTaskRequest",
          "Message_IsTaskMsg", "delete_Message", "Message_NewTask", "Message_NewTaskReply",
          "Message_GetPointerAsInteger", "Message_swigregister",
          "delete_Connection", "Connection_PopNextTaskRequest", "Connection_IsConnected", "Connection_Shutdown",
          "Connection_GetPointerAsInteger", "Connection_swigregister"}


def module_functions():
    return [name for name in vars(_libhrlp) if not name.startswith("__")]


def test_function_table_in_its_order():
    # Built without SWIG's fast-proxy mode, which would add its two method helpers.
    assert module_functions() == ITERATOR + CBYTES + MESSAGE + CONNECTION


def test_only_functions_and_no_docstrings():
    assert _libhrlp.__doc__ is None
    for name in module_functions():
        function = getattr(_libhrlp, name)
        assert type(function).__name__ == "builtin_function_or_method", name
        assert function.__doc__ is None, name


@pytest.mark.parametrize("name", sorted(SINGLE))
def test_single_argument_functions_take_it_directly(name):
    with pytest.raises(TypeError, match=r"takes exactly one argument \(2 given\)"):
        getattr(_libhrlp, name)(None, None)


# Operators answer NotImplemented for operands they cannot take instead of raising, as Python's binary operators do.
OPERATORS = {"SwigPyIterator___eq__", "SwigPyIterator___ne__", "SwigPyIterator___add__", "SwigPyIterator___sub__"}


@pytest.mark.parametrize("name", [n for n in ITERATOR + CBYTES + MESSAGE + CONNECTION if n not in SINGLE | OPERATORS])
def test_other_functions_take_an_argument_tuple(name):
    # Too many arguments for every one of them: counted before anything is converted.
    shown = "swiginit" if name.endswith("_swiginit") else name  # SWIG's hook names itself so
    with pytest.raises(TypeError) as caught:
        getattr(_libhrlp, name)(*[None] * 9)
    # Overloaded functions add their overload text.
    overloads = "\nAdditional information:\nWrong number or type of arguments for overloaded function '%s'.\n.*" % name
    assert re.fullmatch(r"%s expected (at most )?\d+ arguments, got 9(%s)?" % (shown, overloads), str(caught.value),
                        re.S)


@pytest.mark.parametrize("name", sorted(OPERATORS))
def test_operators_decline_what_they_cannot_take(name):
    assert getattr(_libhrlp, name)(None, "not an iterator") is NotImplemented


@pytest.mark.parametrize("call, text", [
    (lambda: _libhrlp.Connection_Send(1, 2, 3), "Connection_Send expected 2 arguments, got 3"),
    (lambda: _libhrlp.Connection_Send(), "Connection_Send expected 2 arguments, got 0"),
    (lambda: _libhrlp.Message_Push_Int(1), "Message_Push_Int expected 2 arguments, got 1"),
    (lambda: _libhrlp.new_Connection(1, 2, 3),
     "new_Connection expected at most 2 arguments, got 3\nAdditional information:\n"
     "Wrong number or type of arguments for overloaded function 'new_Connection'.\n"
     "  Possible C/C++ prototypes are:\n"
     "    HRLP::Connection::Connection(std::string const &,uint16_t const)\n"
     "    HRLP::Connection::Connection(std::string const &)\n"
     "    HRLP::Connection::Connection(uint16_t const)\n"
     "    HRLP::Connection::Connection()\n"
     "    HRLP::Connection::Connection(HRLP::Connection &&)\n"),
])
def test_wrong_counts(call, text):
    raises_exactly(call, TypeError, text)


def test_types_join_the_registry_all_swig_modules_share():
    registry = sys.modules["swig_runtime_data4"]
    assert type(registry.type_pointer_capsule).__name__ == "PyCapsule"


class DeletesWhenRead:
    """A sequence of two bytes, or an index of 1, whose reading deletes an object with its delete function;
    the delete happens on the reading given by `at` (a dispatcher's type check reads the sequence first)."""

    def __init__(self, delete, target, at=1):
        self.delete, self.target, self.readings, self.at = delete, target, 0, at

    def _read(self):
        self.readings += 1
        if self.readings == self.at:
            self.delete(self.target)

    def __len__(self):
        return 2

    def __getitem__(self, i):
        if i == 0:
            self._read()
        if i >= 2:
            raise IndexError
        return 1

    def __index__(self):
        self._read()
        return 1


VECTOR = "std::vector< uint8_t > *"


def four_nines():
    return libhrlp.CBytes(4, 9)


@pytest.mark.parametrize("make, delete, call, name, type_", [
    (libhrlp.Message, _libhrlp.delete_Message, lambda m, d: m.Push_Bytes(DeletesWhenRead(d, m, at=2)),
     "Message_Push_Bytes", "HRLP::Message *"),
    (four_nines, _libhrlp.delete_CBytes, lambda v, d: v.__setitem__(slice(0, 1), DeletesWhenRead(d, v, at=2)),
     "CBytes___setitem__", VECTOR),
    (four_nines, _libhrlp.delete_CBytes, lambda v, d: v.__setslice__(0, 1, DeletesWhenRead(d, v, at=2)),
     "CBytes___setslice__", VECTOR),
    (four_nines, _libhrlp.delete_CBytes, lambda v, d: v[DeletesWhenRead(d, v):3], "CBytes___getitem__", VECTOR),
    (four_nines, _libhrlp.delete_CBytes, lambda v, d: v.__setitem__(slice(DeletesWhenRead(d, v), 3), [5]),
     "CBytes___setitem__", VECTOR),
    (four_nines, _libhrlp.delete_CBytes, lambda v, d: v.__delitem__(slice(DeletesWhenRead(d, v), 3)),
     "CBytes___delitem__", VECTOR),
])
def test_an_object_deleted_while_its_arguments_are_read(make, delete, call, name, type_):
    obj = make()
    raises_exactly(lambda: call(obj, delete), ValueError,
                   "invalid null reference in method '%s', argument 1 of type '%s'" % (name, type_))


# The proxy's hook that binds a new pointer object to an instance, given what
# the proxy never gives it: run in a process of its own, since it ended the
# process by a segmentation fault.
SWIGINIT = """
import _libhrlp, libhrlp

class Plain:
    pass

m, v, plain = libhrlp.Message(), libhrlp.CBytes([1, 2]), Plain()
args = {args}
try:
    _libhrlp.{hook}(*args)
except TypeError as error:
    print("TypeError", error)
# The objects are as they were, and go as they should.
m.Push_Int(7)
assert m.Pop_Int() == 7 and list(v) == [1, 2] and vars(plain) == {{}}
del m, v, plain, args
"""


@pytest.mark.parametrize("hook", ["Message_swiginit", "CBytes_swiginit", "Connection_swiginit"])
@pytest.mark.parametrize("args, text", [
    ("(m, 1)", "argument 2 must be a SWIG pointer object, not int"),
    ("(m, None)", "argument 2 must be a SWIG pointer object, not NoneType"),
    ("(m, m)", "argument 2 must be a SWIG pointer object, not Message"),
    ("(plain, plain)", "argument 2 must be a SWIG pointer object, not Plain"),
    ("(m, m.this)", "argument 2 is in a chain of pointer objects already"),
    ("(m.this, m.this)", "argument 2 is in a chain of pointer objects already"),
    ("(m.this, 1)", "argument 2 must be a SWIG pointer object, not int"),
])
def test_swiginit_refuses_what_is_no_new_pointer_object(hook, args, text):
    done = subprocess.run([sys.executable, "-c", SWIGINIT.format(hook=hook, args=args)], capture_output=True,
                          text=True, timeout=60)
    assert (done.returncode, done.stdout, done.stderr) == (0, "TypeError swiginit: %s\n" % text, "")


def test_swiginit_chains_a_second_pointer_object_as_swig_does():
    m, v = libhrlp.Message(), libhrlp.CBytes([3])
    _libhrlp.Message_swiginit(m, v.this)
    # Conversions find the vector in the message's chain.
    assert _libhrlp.CBytes_size(m) == 1 and m.GetID() != 0


# The proxy's hook that names a type's class, given what is no proxy class of that type; then objects of every type
# are made and freed as they were. Run in a process of its own: it crashed the interpreter at once or when the next
# object was freed, or made the next object returned fail and leak.
SWIGREGISTER = """
import _libhrlp, libhrlp

class NoneDestroys:
    __swig_destroy__ = None

class MethodDestroys:
    def __swig_destroy__(self):
        pass

class MessageDestroys:
    __swig_destroy__ = _libhrlp.delete_Message

try:
    _libhrlp.{hook}({given})
except TypeError as error:
    print("TypeError", error)
vector = libhrlp.CBytes([1, 2])
made = [libhrlp.Message.NewTask(1), libhrlp.Connection(0), vector[0:1], vector.begin()]
assert [type(m) for m in made] == [libhrlp.Message, libhrlp.Connection, libhrlp.CBytes, libhrlp.SwigPyIterator]
del made, vector
"""

REGISTERED = {"SwigPyIterator_swigregister": ("swig::SwigPyIterator *", "delete_SwigPyIterator"),
              "CBytes_swigregister": ("std::vector< unsigned char > *", "delete_CBytes"),
              "Message_swigregister": ("HRLP::Message *", "delete_Message"),
              "Connection_swigregister": ("HRLP::Connection *", "delete_Connection")}


@pytest.mark.parametrize("hook", sorted(REGISTERED))
@pytest.mark.parametrize("given", ["None", "1", "NoneDestroys", "MethodDestroys", "NoneDestroys()"])
def test_swigregister_refuses_what_is_no_proxy_class(hook, given):
    type_, delete = REGISTERED[hook]
    text = ("argument 1 must be a proxy class of '%s', whose __swig_destroy__ is %s" % (type_, delete)
            if given.endswith("Destroys") else "argument 1 must be a class, not %s" %
            {"None": "NoneType", "1": "int", "NoneDestroys()": "NoneDestroys"}[given])
    done = subprocess.run([sys.executable, "-c", SWIGREGISTER.format(hook=hook, given=given)], capture_output=True,
                          text=True, timeout=60)
    assert (done.returncode, done.stdout, done.stderr) == (0, "TypeError swigregister: %s\n" % text, "")


def test_swigregister_refuses_the_proxy_class_of_another_type():
    for hook in ["SwigPyIterator_swigregister", "CBytes_swigregister", "Connection_swigregister"]:
        with pytest.raises(TypeError, match="must be a proxy class of"):
            getattr(_libhrlp, hook)(libhrlp.Message)


# Importing the proxy module again, under another name or by a reload, registers its classes anew; a subclass of a
# proxy class is one too.
REREGISTERED = """
import importlib, importlib.util, _libhrlp, libhrlp

where = importlib.util.spec_from_file_location("again", libhrlp.__file__)
again = importlib.util.module_from_spec(where)
where.loader.exec_module(again)
assert type(libhrlp.Message.NewTask(1)) is again.Message
reloaded = importlib.reload(libhrlp)
assert type(reloaded.Message.NewTask(1)) is reloaded.Message

class Mine(reloaded.Message):
    pass

_libhrlp.Message_swigregister(Mine)
mine = reloaded.Message.NewTask(1)
mine.Push_Int(7)
assert type(mine) is Mine and mine.Pop_Int() == 7
del mine
"""


def test_importing_the_proxy_module_again_registers_its_classes_anew():
    done = subprocess.run([sys.executable, "-c", REREGISTERED], capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stderr) == (0, "")


@pytest.mark.parametrize("name", sorted(OPERATORS))
@pytest.mark.parametrize("count", [0, 1, 3, 4])
def test_operators_count_their_arguments_first(name, count):
    vector = libhrlp.CBytes([1, 2])
    raises_exactly(lambda: getattr(_libhrlp, name)(*[vector.begin()] * count), TypeError,
                   "%s expected 2 arguments, got %d" % (name, count))
