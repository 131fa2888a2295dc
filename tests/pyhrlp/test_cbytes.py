"""CBytes from Python: construction, indexes and slices with list rules, methods, and positions."""
import subprocess
import sys

import pytest

import _libhrlp
import libhrlp
from conftest import raises_exactly

NEW_CBYTES = ("Wrong number or type of arguments for overloaded function 'new_CBytes'.\n"
              "  Possible C/C++ prototypes are:\n"
              "    std::vector< uint8_t >::vector()\n"
              "    std::vector< uint8_t >::vector(std::vector< uint8_t > const &)\n"
              "    std::vector< uint8_t >::vector(std::vector< unsigned char >::size_type)\n"
              "    std::vector< uint8_t >::vector(std::vector< unsigned char >::size_type,"
              "std::vector< unsigned char >::value_type const &)\n")
VALUE_TYPE = "std::vector< unsigned char >::value_type"


def four():
    return libhrlp.CBytes([10, 20, 30, 40])


@pytest.mark.parametrize("args, expected", [
    ((), []),
    ((3,), [0, 0, 0]),  # a size before a sequence
    ((3, 7), [7, 7, 7]),
    (([1, 2],), [1, 2]),
    ((b"\x01\xff",), [1, 255]),
    ((bytearray(b"\x05"),), [5]),
    ((libhrlp.CBytes([4, 5]),), [4, 5]),
])
def test_constructors(args, expected):
    made = libhrlp.CBytes(*args)
    assert list(made) == expected
    assert made.this.own()


@pytest.mark.parametrize("args", [([256],), ([1, -1],), (["a"],), ("ab",), (3, 256)])
def test_constructor_arguments_that_fit_no_overload(args):
    raises_exactly(lambda: libhrlp.CBytes(*args), TypeError, NEW_CBYTES)


def test_indexes():
    v = four()
    assert (v[0], v[3], v[-1], v[-4]) == (10, 40, 40, 10)
    for index in (4, -5, 2 ** 62):
        raises_exactly(lambda: v[index], IndexError, "index out of range")
        raises_exactly(lambda: v.__setitem__(index, 1), IndexError, "index out of range")
        raises_exactly(lambda: v.__delitem__(index), IndexError, "index out of range")
    v[-1] = 255
    del v[0]
    assert list(v) == [20, 30, 255]
    # A value outside a byte fits no overload of the item assignment.
    with pytest.raises(TypeError, match="overloaded function 'CBytes___setitem__'"):
        v[0] = 256


SLICES = [slice(None), slice(1, 3), slice(4, None), slice(10, None, 2), slice(3, 1), slice(-10, None),
          slice(None, None, -1), slice(None, None, 2), slice(-1, None, -2), slice(2, -10, -1), slice(10 ** 30, None),
          slice(-10 ** 30, 10 ** 30), slice(None, None, 10 ** 30), slice(None, None, -10 ** 30)]


@pytest.mark.parametrize("where", SLICES, ids=str)
def test_slices_read_as_lists_do(where):
    expected = [10, 20, 30, 40][where]
    got = four()[where]
    assert type(got) is libhrlp.CBytes and got.this.own()
    assert list(got) == expected


@pytest.mark.parametrize("first, last, expected", [(4, 10, []), (10, 20, []), (1, 3, [20, 30]), (-2, 2, [10, 20]),
                                                   (3, 1, []), (0, 10, [10, 20, 30, 40])])
def test_getslice_reads_a_clamped_range(first, last, expected):
    assert list(four().__getslice__(first, last)) == expected


@pytest.mark.parametrize("where", SLICES, ids=str)
def test_slices_are_deleted_as_from_lists(where):
    expected = [10, 20, 30, 40]
    del expected[where]
    v = four()
    del v[where]
    assert list(v) == expected
    alone = four()
    _libhrlp.CBytes___setitem__(alone, where)  # a slice without values deletes too
    assert list(alone) == expected


@pytest.mark.parametrize("where, values", [
    (slice(1, 2), [1, 2, 3]), (slice(None), []), (slice(4, None), [5]), (slice(3, 1), [9]),
    (slice(None, None, 2), [1, 2]), (slice(None, None, -1), [1, 2, 3, 4]), (slice(1, None, 2), b"\x07\x08"),
])
def test_slices_are_assigned_as_in_lists(where, values):
    expected = [10, 20, 30, 40]
    expected[where] = list(values)
    v = four()
    v[where] = values
    assert list(v) == expected


class Emptying:
    """A slice bound whose reading empties the sequence it is read for."""

    def __init__(self, target):
        self.target = target

    def __index__(self):
        del self.target[:]
        return 0


def outcome(sequence, change):
    try:
        result = change(sequence, Emptying(sequence))
    except Exception as error:
        result = (type(error), str(error))
    return (list(result) if result is not None and not isinstance(result, tuple) else result), list(sequence)


@pytest.mark.parametrize("change", [
    lambda s, bound: s[bound:4],
    lambda s, bound: s.__delitem__(slice(bound, 4)),
    lambda s, bound: s.__delitem__(slice(bound, 4, 2)),
    lambda s, bound: s.__setitem__(slice(bound, 4), [1, 2]),
    lambda s, bound: s.__setitem__(slice(bound, 4, 2), [1, 2]),
], ids=["read", "delete", "delete extended", "assign", "assign extended"])
def test_slices_fit_the_length_the_vector_has_once_their_bounds_are_read(change):
    # A bound runs Python code, which may change the vector: as for lists, the
    # slice is fitted to the length after that, never to the length before.
    assert outcome(four(), change) == outcome([10, 20, 30, 40], change)


DELETED_VALUES = ("invalid null reference in method 'CBytes___setitem__', argument 3 of type "
                  "'std::vector< unsigned char,std::allocator< unsigned char > > const &'")


@pytest.mark.parametrize("step", [None, 2])
def test_values_deleted_while_the_bounds_are_read(step):
    # The values, another vector, were read freed (a garbage length, or a
    # crash); in a process of its own.
    program = f"""
import _libhrlp, libhrlp
class Deleting:
    def __init__(self, victim): self.victim = victim
    def __index__(self):
        _libhrlp.delete_CBytes(self.victim)
        return 0
for _ in range(20):
    v = libhrlp.CBytes([10, 20, 30, 40])
    w = libhrlp.CBytes(bytes(1 << 16))
    try:
        v[Deleting(w):4:{step}] = w
        print("assigned")
    except ValueError as error:
        assert str(error) == {DELETED_VALUES!r}, error
    assert list(v) == [10, 20, 30, 40], list(v)
print("ok")
"""
    done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stdout, done.stderr) == (0, "ok\n", "")


SHRINKING = """
import libhrlp

class Shrinking:
    \"\"\"Four items when the arguments are checked, two once they are copied.\"\"\"
    def __init__(self):
        self.reads = 0
    def __len__(self):
        return 4
    def __getitem__(self, index):
        self.reads += 1
        if index >= (4 if self.reads <= 4 else 2):
            raise IndexError(index)
        return index

v, m = libhrlp.CBytes([7]), libhrlp.Message()
for call in (libhrlp.CBytes, m.Push_Bytes, lambda s: v.__setitem__(slice(0, 1), s)):
    try:
        call(Shrinking())
        print("taken")
    except TypeError:
        print("TypeError")
print(list(v), m.GetTypes())
"""


def test_a_sequence_that_shrinks_between_the_check_and_the_copy():
    # SWIG read the missing items as null objects: a crash, so in a process of its own.
    done = subprocess.run([sys.executable, "-c", SHRINKING], capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stdout, done.stderr) == (0, "TypeError\n" * 3 + "[7] \n", "")


def test_slice_errors():
    v = four()
    raises_exactly(lambda: v[::0], ValueError, "slice step cannot be zero")
    raises_exactly(lambda: v.__setitem__(slice(None, None, 2), [1]), ValueError,
                   "attempt to assign sequence of size 1 to extended slice of size 2")
    raises_exactly(lambda: v.__delitem__(slice(None, None, 0)), ValueError, "slice step cannot be zero")
    with pytest.raises(TypeError):
        v[1:2] = [256]
    with pytest.raises(TypeError):
        v["a":]
    assert list(v) == [10, 20, 30, 40], "nothing changed"


def test_a_vector_assigned_to_its_own_slices():
    v = four()
    v[1:1] = v
    assert list(v) == [10, 10, 20, 30, 40, 20, 30, 40]
    u = four()
    _libhrlp.CBytes___setslice__(u, 1, 1, u)
    assert list(u) == [10, 10, 20, 30, 40, 20, 30, 40]
    w = four()
    w[::-1] = w
    assert list(w) == [40, 30, 20, 10]


def test_range_functions():
    v = four()
    _libhrlp.CBytes___setslice__(v, 1, 3, [1, 2, 3])
    assert list(v) == [10, 1, 2, 3, 40]
    _libhrlp.CBytes___setslice__(v, 0, 2)
    assert list(v) == [2, 3, 40]
    _libhrlp.CBytes___delslice__(v, 1, 10)
    assert list(v) == [2]
    _libhrlp.CBytes___setslice__(v, 5, 9, [7])  # a start past the end appends
    _libhrlp.CBytes___delslice__(v, -5, 1)
    assert list(v) == [7]


def test_methods():
    v = libhrlp.CBytes()
    assert not v and v.empty() and len(v) == 0
    v.push_back(1)
    v.append(2)
    assert v and v.size() == 2 and (v.front(), v.back()) == (1, 2)
    assert v.pop() == 2
    v.assign(3, 9)
    assert list(v) == [9, 9, 9]
    v.resize(5)
    assert list(v) == [9, 9, 9, 0, 0]
    v.resize(6, 4)
    v.resize(2)
    v.reserve(100)
    assert v.capacity() >= 100 and list(v) == [9, 9]
    other = libhrlp.CBytes([1])
    v.swap(other)
    assert (list(v), list(other)) == ([1], [9, 9])
    v.pop_back()
    v.clear()
    assert v.empty()
    assert v.get_allocator().own()


def test_allocator_objects_are_freed():
    # SWIG had no destructor for them: it kept each one and printed a leak warning.
    program = "import libhrlp\nv = libhrlp.CBytes()\nfor _ in range(3):\n    v.get_allocator()\n"
    done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")


@pytest.mark.parametrize("call, error, text", [
    (lambda v: v.pop(), IndexError, "pop from empty container"),
    (lambda v: v.front(), IndexError, "front of empty container"),
    (lambda v: v.back(), IndexError, "back of empty container"),
    (lambda v: v.pop_back(), IndexError, "pop_back from empty container"),
    (lambda v: v.push_back(256), OverflowError, "in method 'CBytes_push_back', argument 2 of type '%s'" % VALUE_TYPE),
    (lambda v: v.push_back(-1), OverflowError, "in method 'CBytes_push_back', argument 2 of type '%s'" % VALUE_TYPE),
    (lambda v: v.append("a"), TypeError, "in method 'CBytes_append', argument 2 of type '%s'" % VALUE_TYPE),
    (lambda v: v.swap(None), ValueError,
     "invalid null reference in method 'CBytes_swap', argument 2 of type 'std::vector< uint8_t > &'"),
    (lambda v: _libhrlp.CBytes___len__(None), ValueError,
     "invalid null reference in method 'CBytes___len__', argument 1 of type 'std::vector< uint8_t > const *'"),
    (lambda v: _libhrlp.CBytes_front(None), ValueError,
     "invalid null reference in method 'CBytes_front', argument 1 of type 'std::vector< uint8_t > const *'"),
])
def test_errors_of_an_empty_vector(call, error, text):
    v = libhrlp.CBytes()
    raises_exactly(lambda: call(v), error, text)
    assert v.empty()


def test_erase_and_insert():
    v = four()
    at = v.erase(v.begin())
    assert at.value() == 20 and list(v) == [20, 30, 40]
    at = v.insert(v.end(), 50)
    assert at.value() == 50
    assert v.insert(v.begin(), 2, 1) is None
    assert list(v) == [1, 1, 20, 30, 40, 50]
    second = v.begin()
    second.incr()
    assert v.erase(v.begin(), second).value() == 1
    assert list(v) == [1, 20, 30, 40, 50]


@pytest.mark.parametrize("call, text", [
    (lambda v, w: v.erase(v.end()), "erase at the end position"),
    (lambda v, w: v.erase(v.end(), v.begin()), "erase of a range that ends before it starts"),
    (lambda v, w: v.erase(w.begin()), "position out of range"),
    (lambda v, w: v.insert(w.begin(), 1), "position out of range"),
    (lambda v, w: v.insert(w.end(), 3, 1), "position out of range"),
    (lambda v, w: v.erase(v.begin(), w.end()), "position out of range"),
])
def test_positions_outside_the_vector(call, text):
    v, w = four(), libhrlp.CBytes([1])
    raises_exactly(lambda: call(v, w), IndexError, text)
    assert list(v) == [10, 20, 30, 40] and list(w) == [1]


def test_positions_left_beyond_the_end_by_a_change():
    v = four()
    end = v.end()
    v.clear()
    raises_exactly(lambda: v.insert(end, 1), IndexError, "position out of range")
    assert v.empty()


def test_reverse_positions_are_not_accepted_for_erase_and_insert():
    v = four()
    for position in (v.rbegin(), v.rend(), v):
        with pytest.raises(TypeError, match=r"std::vector< unsigned char >::iterator"):
            v.erase(position)
    assert list(v) == [10, 20, 30, 40]


def test_iteration():
    v = four()
    assert list(v) == [10, 20, 30, 40]
    assert list(iter(libhrlp.CBytes())) == []
    # A vector that grows while it is iterated is read up to its current end.
    seen = []
    for byte in v:
        seen.append(byte)
        if len(v) < 6:
            v.append(byte + 1)
    assert seen == [10, 20, 30, 40, 11, 21]


def test_positions_are_bounded():
    v = four()
    it = v.begin()
    assert it.value() == 10 and it.next() == 10 and it.value() == 20
    assert it.previous() == 10
    with pytest.raises(StopIteration):
        it.decr()
    with pytest.raises(StopIteration):
        it.advance(5)
    assert it.value() == 10, "a refused step leaves the position where it was"
    end = v.end()
    with pytest.raises(StopIteration):
        end.value()
    with pytest.raises(StopIteration):
        end.incr()
    assert (end - 4).value() == 10
    assert it.distance(end) == 4 and end - it == 4
    assert it == v.begin() and it != end
    copy = it.copy()
    copy.incr(2)
    assert (copy.value(), it.value()) == (30, 10)


def test_steps_give_back_the_position_itself():
    v = four()
    it = v.begin()
    assert it.incr() is it and it.advance(2) is it and it.decr() is it
    alias = it
    it += 1
    assert it is alias and it.value() == 40
    it -= 3
    assert it is alias and it.value() == 10
    # Steps chained on a position nobody else holds read that position.
    assert v.begin().incr().value() == 20
    assert (v.begin() + 1).advance(2).value() == 40


def test_refused_steps_keep_the_position_and_make_nothing():
    v = four()
    it = v.begin()
    for step in (lambda it: it.__iadd__(5), lambda it: it.__isub__(1)):
        with pytest.raises(StopIteration):
            step(it)
        assert it.value() == 10
    # A refused + or - (the operator declines) makes no position, so none is
    # left holding the vector.
    def refused(step):
        try:
            step()
        except TypeError as error:
            return "unsupported operand" in str(error)

    references = sys.getrefcount(v.this)
    steps = [refused(step) for step in (lambda: it + 5, lambda: it - 1, lambda: v.end() + 1)]
    assert (steps, sys.getrefcount(v.this)) == ([True] * 3, references)


def test_reverse_positions():
    v = four()
    r = v.rbegin()
    assert [r.next() for _ in range(4)] == [40, 30, 20, 10]
    with pytest.raises(StopIteration):
        r.value()
    with pytest.raises(StopIteration):
        v.rend().incr()
    assert v.rbegin().distance(v.rend()) == 4
    with pytest.raises(ValueError, match="bad iterator type"):
        v.rbegin().distance(v.begin())


def test_positions_of_a_vector_that_changed_or_went():
    v = four()
    last = v.begin() + 3
    v.clear()
    with pytest.raises(StopIteration):
        last.value()
    v.assign(5, 1)
    assert last.value() == 1, "within the bytes again: it reads what is there now"
    w = four()
    first = w.begin()
    _libhrlp.delete_CBytes(w)
    with pytest.raises(StopIteration):
        first.value()
    with pytest.raises(StopIteration):
        first.incr()
