"""Messages from Python: values in and out, conversions, error texts, raw pointers and ownership."""
import socket
import struct

import pytest

import _libhrlp
import libhrlp
from conftest import listening, raises_exactly, receive

PUSH_BYTES = ("Wrong number or type of arguments for overloaded function 'Message_Push_Bytes'.\n"
              "  Possible C/C++ prototypes are:\n"
              "    HRLP::Message::Push_Bytes(void const *,size_t const)\n"
              "    HRLP::Message::Push_Bytes(std::vector< uint8_t,std::allocator< uint8_t > > const &)\n"
              "    HRLP::Message::Push_Bytes(std::vector< uint8_t,std::allocator< uint8_t > > &&)\n")
NEW_MESSAGE = ("Wrong number or type of arguments for overloaded function 'new_Message'.\n"
               "  Possible C/C++ prototypes are:\n"
               "    HRLP::Message::Message(void *)\n"
               "    HRLP::Message::Message()\n"
               "    HRLP::Message::Message(HRLP::Message const &)\n"
               "    HRLP::Message::Message(HRLP::Message &&)\n")
VECTOR_REF = "std::vector< uint8_t,std::allocator< uint8_t > > const &"


def test_values_in_and_out():
    m = libhrlp.Message()
    m.Push_String("Grüße, 東京 & co")
    m.Push_Int(-2 ** 63)
    m.Push_Int(True)  # bool counts as int
    m.Push_Float(3)  # an int that converts to a double
    m.Push_Bool(False)
    m.Push_Bytes(b"\x00\xff")
    assert m.GetTypes() == "siifby"
    assert m.VerifyTypes("siifby") and not m.VerifyTypes("siif")
    assert m.Pop_String() == "Grüße, 東京 & co"
    assert m.Pop_Int() == -2 ** 63
    assert m.Pop_Int() == 1
    value = m.Pop_Float()
    assert value == 3.0 and type(value) is float
    assert m.Pop_Bool() is False
    assert m.Pop_Bytes() == b"\x00\xff"
    m.Rewind()
    assert m.Pop_String() == "Grüße, 東京 & co"


@pytest.mark.parametrize("source", [b"\x01\x02\xff", bytearray(b"\x01\x02\xff"), [1, 2, 255], (1, 2, 255),
                                    libhrlp.CBytes([1, 2, 255])])
def test_bytes_pushed_from_every_kind_of_sequence(source):
    m = libhrlp.Message()
    m.Push_Bytes(source)
    popped = m.Pop_Bytes()
    assert type(popped) is bytes
    assert popped == b"\x01\x02\xff"


def test_a_pushed_cbytes_is_moved_from_and_stays_usable():
    vector = libhrlp.CBytes([7, 8, 9])
    m = libhrlp.Message()
    m.Push_Bytes(vector)
    assert vector.this.own()
    assert len(vector) == 0
    vector.append(5)
    assert list(vector) == [5]
    assert m.Pop_Bytes() == b"\x07\x08\x09"


def test_pushed_bytes_of_a_large_buffer_arrive_whole():
    payload = bytes(range(256)) * 4096  # 1 MiB
    m = libhrlp.Message()
    m.Push_Bytes(payload)
    assert m.Pop_Bytes() == payload


@pytest.mark.parametrize("call, error, text", [
    (lambda m: m.Push_Bytes([1, 256]), TypeError, PUSH_BYTES),
    (lambda m: m.Push_Bytes([1, "2"]), TypeError, PUSH_BYTES),
    (lambda m: m.Push_Bytes("text"), TypeError, PUSH_BYTES),
    (lambda m: _libhrlp.Message_Push_Bytes(m, b"a", 1, 2), TypeError,
     "Message_Push_Bytes expected at most 3 arguments, got 4\nAdditional information:\n" + PUSH_BYTES),
    (lambda m: m.Push_Bytes(None), ValueError,
     "invalid null reference in method 'Message_Push_Bytes', argument 2 of type '%s'" % VECTOR_REF),
    (lambda m: m.Push_Bool(1), TypeError, "in method 'Message_Push_Bool', argument 2 of type 'bool'"),
    (lambda m: m.Push_Int(2 ** 63), OverflowError, "in method 'Message_Push_Int', argument 2 of type 'int64_t'"),
    (lambda m: m.Push_Int(1.0), TypeError, "in method 'Message_Push_Int', argument 2 of type 'int64_t'"),
    (lambda m: m.Push_Float("1"), TypeError, "in method 'Message_Push_Float', argument 2 of type 'double'"),
    (lambda m: m.Push_Float(10 ** 400), TypeError, "in method 'Message_Push_Float', argument 2 of type 'double'"),
    (lambda m: m.Push_String(b"bytes"), TypeError,
     "in method 'Message_Push_String', argument 2 of type 'std::string const &'"),
    (lambda m: m.Push_String("\udcff"), TypeError,
     "in method 'Message_Push_String', argument 2 of type 'std::string const &'"),
    (lambda m: m.Push_String(None), ValueError,
     "invalid null reference in method 'Message_Push_String', argument 2 of type 'std::string const &'"),
    (lambda m: m.VerifyTypes("\udcff"), TypeError,
     "in method 'Message_VerifyTypes', argument 2 of type 'std::string const &'"),
    (lambda m: m.VerifyTypes(None), ValueError,
     "invalid null reference in method 'Message_VerifyTypes', argument 2 of type 'std::string const &'"),
    (lambda m: libhrlp.Message.NewTask(-1), OverflowError,
     "in method 'Message_NewTask', argument 1 of type 'uint64_t'"),
    (lambda m: libhrlp.Message.NewTask(1.0), TypeError, "in method 'Message_NewTask', argument 1 of type 'uint64_t'"),
    (lambda m: libhrlp.Message.NewTaskReply(2 ** 64), OverflowError,
     "in method 'Message_NewTaskReply', argument 1 of type 'uint64_t'"),
    (lambda m: libhrlp.Message(5), TypeError, NEW_MESSAGE),
    # None as the message itself never reaches the library.
    (lambda m: _libhrlp.Message_Pop_Int(None), ValueError,
     "invalid null reference in method 'Message_Pop_Int', argument 1 of type 'HRLP::Message *'"),
    (lambda m: _libhrlp.Message_Push_String(None, "x"), ValueError,
     "invalid null reference in method 'Message_Push_String', argument 1 of type 'HRLP::Message *'"),
    (lambda m: _libhrlp.Message_GetTypes(None), ValueError,
     "invalid null reference in method 'Message_GetTypes', argument 1 of type 'HRLP::Message const *'"),
])
def test_bad_arguments(call, error, text):
    m = libhrlp.Message()
    raises_exactly(lambda: call(m), error, text)
    assert m.GetTypes() == "", "nothing was pushed"


def test_raw_pointers_are_none_only():
    m = libhrlp.Message()
    # None: the empty message, and no bytes.
    assert libhrlp.Message(None).GetTypes() == ""
    m.Push_Bytes(None, 0)
    assert m.GetTypes() == "y" and m.Pop_Bytes() == b""
    # Another object's address is neither a message nor bytes to read.
    for other in (libhrlp.CBytes([1, 2, 3]).this, libhrlp.Connection(0), libhrlp.CBytes().get_allocator()):
        raises_exactly(lambda: libhrlp.Message(other), TypeError, NEW_MESSAGE)
        raises_exactly(lambda: m.Push_Bytes(other, 1000), TypeError, PUSH_BYTES)
    raises_exactly(lambda: m.Push_Bytes(libhrlp.Message(), 1), TypeError, PUSH_BYTES)
    raises_exactly(lambda: m.Push_Bytes(None, 5), ValueError,
                   "invalid null reference in method 'Message_Push_Bytes', argument 2 of type 'void const *'")
    assert m.GetTypes() == "y"


def test_tasks_and_replies():
    assert libhrlp.Message.NewTask(0) is None
    assert libhrlp.Message.NewTaskReply(0) is None
    task = libhrlp.Message.NewTask(2 ** 64 - 1)
    reply = libhrlp.Message.NewTaskReply(4)
    plain = libhrlp.Message()
    assert task.this.own() and reply.this.own()
    assert task.GetTaskID() == 2 ** 64 - 1
    assert task.IsTaskRequest() is True and reply.IsTaskRequest() is False
    for m in (task, reply, plain):
        assert m.IsTaskMsg() is (m.GetTaskID() != 0)
    assert len({task.GetID(), reply.GetID(), plain.GetID()}) == 3


def test_copies_are_independent():
    source = libhrlp.Message.NewTask(3)
    source.Push_String("a")
    copy = libhrlp.Message(source)
    assert copy.GetPointerAsInteger() != source.GetPointerAsInteger()
    assert copy.GetTaskID() == 3
    copy.Push_Int(1)
    assert source.GetTypes() == "s"
    assert copy.GetTypes() == "si"
    assert source.Pop_String() == "a", "copying empties nothing"


def test_strings_that_are_not_utf8_come_back_escaped():
    listener, port = listening()
    # A peer may send any bytes as a string; by hand here, as one frame.
    text = b"caf\xe9"
    payload = (b"\x00" + struct.pack("<QQI", 1, 0, 1) + b"s" + struct.pack("<I", len(text)) + text)
    with socket.create_connection(("127.0.0.1", port), timeout=10) as peer:
        peer.sendall(b"HRLP" + struct.pack("<I", len(payload)) + payload)
        got = receive(listener)
    escaped = got.Pop_String()
    assert escaped == "caf\udce9"
    assert escaped.encode("utf-8", "surrogateescape") == text
    raises_exactly(lambda: got.Push_String(escaped), TypeError,
                   "in method 'Message_Push_String', argument 2 of type 'std::string const &'")


def test_pop_of_the_wrong_type_or_past_the_end():
    m = libhrlp.Message()
    m.Push_Int(5)
    assert m.Pop_String() == ""
    assert m.Pop_Bool() is False
    assert m.Pop_Float() == 0.0
    assert m.Pop_Bytes() == b""
    assert m.Pop_Int() == 5
    assert (m.Pop_Int(), m.Pop_String(), m.Pop_Bytes()) == (0, "", b"")


def test_a_deleted_message_refuses_further_use():
    m = libhrlp.Message()
    _libhrlp.delete_Message(m)
    raises_exactly(lambda: m.Push_Int(1), ValueError,
                   "invalid null reference in method 'Message_Push_Int', argument 1 of type 'HRLP::Message *'")
    raises_exactly(lambda: _libhrlp.delete_Message(m), ValueError,
                   "invalid null reference in method 'delete_Message', argument 1 of type 'HRLP::Message *'")


def test_messages_sent_stay_usable(pair):
    listener, connector = pair
    m = libhrlp.Message()
    m.Push_Float(0.25)
    connector.Send(m)
    connector.Send(m)
    assert receive(listener).Pop_Float() == 0.25
    assert receive(listener).Pop_Float() == 0.25
    assert m.Pop_Float() == 0.25
