"""Connections from Python: constructors, argument rules, ownership, tasks and the interpreter lock."""
import gc
import socket
import subprocess
import sys
import threading
import time

import pytest

import _hrlptesting
import _libhrlp
import libhrlp
from conftest import Answerer, bool_reply, listening, raises_exactly, receive, wait_until

CONSTRUCTORS = ("Wrong number or type of arguments for overloaded function 'new_Connection'.\n"
                "  Possible C/C++ prototypes are:\n"
                "    HRLP::Connection::Connection(std::string const &,uint16_t const)\n"
                "    HRLP::Connection::Connection(std::string const &)\n"
                "    HRLP::Connection::Connection(uint16_t const)\n"
                "    HRLP::Connection::Connection()\n"
                "    HRLP::Connection::Connection(HRLP::Connection &&)\n")
RECV = ("Wrong number or type of arguments for overloaded function 'Connection_Recv'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    HRLP::Connection::Recv(bool const)\n"
        "    HRLP::Connection::Recv()\n")


@pytest.fixture
def conn():
    made, _ = listening()
    yield made
    del made
    gc.collect()


@pytest.mark.parametrize("args", [(65536,), (-1,), (b"127.0.0.1",), ("127.0.0.1", 70000), ("127.0.0.1", "1"),
                                  (1.0,), (libhrlp.Message(),), (1, 2, 3)])
def test_constructor_arguments_that_fit_no_overload(args):
    text = CONSTRUCTORS
    if len(args) > 2:
        text = "new_Connection expected at most 2 arguments, got 3\nAdditional information:\n" + text
    raises_exactly(lambda: _libhrlp.new_Connection(*args), TypeError, text)


@pytest.mark.parametrize("call, error, text", [
    (lambda c: _libhrlp.Connection_Recv(c, 1), TypeError, RECV),
    (lambda c: _libhrlp.Connection_Recv(c, "yes"), TypeError, RECV),
    (lambda c: _libhrlp.Connection_SetTaskTimeoutSecs(c, 2 ** 63), OverflowError,
     "in method 'Connection_SetTaskTimeoutSecs', argument 2 of type 'int64_t'"),
    (lambda c: _libhrlp.Connection_SetTaskTimeoutSecs(c, 1.5), TypeError,
     "in method 'Connection_SetTaskTimeoutSecs', argument 2 of type 'int64_t'"),
    (lambda c: _libhrlp.Connection_Send(c, "text"), TypeError,
     "in method 'Connection_Send', argument 2 of type 'HRLP::Message *'"),
    (lambda c: _libhrlp.Connection_Send(c, libhrlp.CBytes()), TypeError,
     "in method 'Connection_Send', argument 2 of type 'HRLP::Message *'"),
    (lambda c: _libhrlp.Connection_ExecTask(c, 5), TypeError,
     "in method 'Connection_ExecTask', argument 2 of type 'HRLP::Message *const'"),
    (lambda c: _libhrlp.Connection_Send("text", libhrlp.Message()), TypeError,
     "in method 'Connection_Send', argument 1 of type 'HRLP::Connection *'"),
    # None never reaches the library as a null object.
    (lambda c: _libhrlp.Connection_Send(c, None), ValueError,
     "invalid null reference in method 'Connection_Send', argument 2 of type 'HRLP::Message *'"),
    (lambda c: _libhrlp.Connection_ExecTask(c, None), ValueError,
     "invalid null reference in method 'Connection_ExecTask', argument 2 of type 'HRLP::Message *const'"),
    (lambda c: _libhrlp.Connection_IsConnected(None), ValueError,
     "invalid null reference in method 'Connection_IsConnected', argument 1 of type 'HRLP::Connection const *'"),
    (lambda c: _libhrlp.Connection_Send(None, libhrlp.Message()), ValueError,
     "invalid null reference in method 'Connection_Send', argument 1 of type 'HRLP::Connection *'"),
    (lambda c: _libhrlp.new_Connection(None), ValueError,
     "invalid null reference in method 'new_Connection', argument 1 of type 'std::string const &'"),
    (lambda c: _libhrlp.delete_Connection(None), ValueError,
     "invalid null reference in method 'delete_Connection', argument 1 of type 'HRLP::Connection *'"),
])
def test_bad_arguments(conn, call, error, text):
    raises_exactly(lambda: call(conn), error, text)


def test_ports_at_both_ends_of_the_range_make_connections():
    # 0 asks for a free port; 65535 is the last one (refused or not, a connection object is made).
    for port in (0, 65535):
        made = libhrlp.Connection(port)
        assert type(made.this).__name__ == "SwigPyObject"


def test_a_port_taken_is_said_in_the_library_line_and_the_calls_fail(capfd):
    # Python has no other way to tell a connection that cannot listen from one that waits for its peer.
    with socket.socket() as holder:
        holder.bind(("127.0.0.1", 0))
        holder.listen()
        port = holder.getsockname()[1]
        capfd.readouterr()
        taken = libhrlp.Connection(port)
        assert capfd.readouterr().err == f"libhrlp: cannot listen on 127.0.0.1 port {port}: Address already in use\n"
        assert taken.IsConnected() is False and taken.Recv(True) is None
        free, _ = listening()
        del taken, free
    assert capfd.readouterr().err == "", "said once, and only of the port taken"


def test_the_flag_of_recv():
    listener, port = listening()
    connector = libhrlp.Connection("127.0.0.1", port)
    assert wait_until(listener.IsConnected)
    assert listener.Recv() is None  # Recv(false): returns at once
    assert listener.Recv(False) is None

    got = []
    waiting = threading.Thread(target=lambda: got.append(listener.Recv(True)))
    waiting.start()
    waiting.join(0.2)
    assert waiting.is_alive(), "Recv(True) waits for a message"
    message = libhrlp.Message()
    message.Push_Int(-3)
    connector.Send(message)
    waiting.join(10)
    assert not waiting.is_alive()
    assert got[0].Pop_Int() == -3


def test_tasks_and_their_replies(pair):
    listener, connector = pair
    answerer = Answerer(listener, lambda request: bool_reply(request, request.Pop_String() == "ch_ip"))
    try:
        for task_id, command in [(1, "ch_ip"), (2, "togglegui"), (2 ** 64 - 1, "ch_ip")]:
            request = libhrlp.Message.NewTask(task_id)
            request.Push_String(command)
            reply = connector.ExecTask(request)
            assert reply.GetTaskID() == task_id
            assert reply.VerifyTypes("b")
            assert reply.Pop_Bool() is (command == "ch_ip")
            assert request.GetTypes() == "s", "the request stays usable"
            assert request.Pop_String() == command
    finally:
        answerer.stop()


def test_failed_calls_give_none_not_exceptions(conn):
    request = libhrlp.Message.NewTask(1)
    assert conn.ExecTask(request) is None  # no peer
    assert conn.PopNextTaskRequest() is None
    assert conn.Recv(False) is None
    assert conn.IsConnected() is False
    conn.Shutdown()
    assert conn.Recv(True) is None


def test_moving_a_connection(pair):
    listener, connector = pair
    moved = libhrlp.Connection(connector)
    assert moved.IsConnected()
    assert moved.GetPointerAsInteger() != connector.GetPointerAsInteger()

    # The source is an owned, empty connection: its calls fail softly.
    assert connector.this.own()
    assert connector.IsConnected() is False
    connector.Send(libhrlp.Message())
    assert connector.ExecTask(libhrlp.Message.NewTask(1)) is None
    assert connector.Recv(True) is None

    message = libhrlp.Message()
    message.Push_String("through the new object")
    moved.Send(message)
    assert receive(listener).Pop_String() == "through the new object"
    del connector
    gc.collect()
    assert moved.IsConnected()


def test_pointer_as_integer():
    first, _ = listening()
    second, _ = listening()
    assert first.GetPointerAsInteger() == first.GetPointerAsInteger()
    assert first.GetPointerAsInteger() != second.GetPointerAsInteger()


def test_returned_messages_belong_to_python(pair):
    listener, connector = pair
    message = libhrlp.Message()
    connector.Send(message)
    got = receive(listener)
    assert got.this.own()
    assert type(got) is libhrlp.Message


def test_a_deleted_connection_refuses_further_use(pair):
    _, connector = pair
    _libhrlp.delete_Connection(connector)
    raises_exactly(connector.IsConnected, ValueError,
                   "invalid null reference in method 'Connection_IsConnected', argument 1 of type "
                   "'HRLP::Connection const *'")
    raises_exactly(lambda: _libhrlp.delete_Connection(connector), ValueError,
                   "invalid null reference in method 'delete_Connection', argument 1 of type 'HRLP::Connection *'")


def test_deleting_a_connection_a_thread_waits_in(pair):
    listener, connector = pair
    connector.SetTaskTimeoutSecs(3600)
    results = []
    waiters = [threading.Thread(target=lambda: results.append(connector.ExecTask(libhrlp.Message.NewTask(9)))),
               threading.Thread(target=lambda: results.append(connector.Recv(True)))]
    for waiter in waiters:
        waiter.start()
    # Both calls are inside (calls racing the delete: see the tests below).
    address = connector.GetPointerAsInteger()
    assert wait_until(lambda: _hrlptesting.calls_inside(address) == 2)
    assert wait_until(lambda: listener.PopNextTaskRequest() is not None)
    _libhrlp.delete_Connection(connector)  # shuts the connection down: both return at once
    for waiter in waiters:
        waiter.join(10)
        assert not waiter.is_alive()
    assert results == [None, None]


def test_a_call_begun_before_its_connection_was_deleted_reaches_no_later_connection():
    """A call gives up the interpreter lock before it enters the library. Held there, it outlives the delete of its
    connection and the making of a new one, which the allocator puts at the same address: the call goes on to the
    connection it was made on, and the new one keeps listening."""
    reused = False
    for _ in range(20):  # until the new connection is made at the deleted one's address
        doomed, _ = listening()
        address = doomed.GetPointerAsInteger()
        _hrlptesting.hold_next_call()
        caller = threading.Thread(target=doomed.Shutdown)
        caller.start()
        try:
            assert _hrlptesting.wait_for_held_call(10)
            _libhrlp.delete_Connection(doomed)
            successor, port = listening()
        finally:
            _hrlptesting.release_held_call()
            caller.join(10)
        assert not caller.is_alive()
        reused = successor.GetPointerAsInteger() == address
        peer = libhrlp.Connection("127.0.0.1", port)
        assert wait_until(successor.IsConnected), "the new connection was shut down"
        del peer, successor
        if reused:
            break
    assert reused, "no new connection took the deleted one's address: the test shows nothing"


RACE = r"""
import sys, threading, _libhrlp, libhrlp
for round in range(100):
    c = libhrlp.Connection("127.0.0.1", 1)
    stop = False
    def loop():
        while not stop:
            try:
                c.PopNextTaskRequest()
            except ValueError:  # deleted: the Python object is refused from then on
                return
    thread = threading.Thread(target=loop)
    thread.start()
    if sys.argv[1] == "delete":
        _libhrlp.delete_Connection(c)
    else:
        libhrlp.Connection(c)  # moved into a connection that goes at once
    stop = True
    thread.join()
"""


@pytest.mark.parametrize("how", ["delete", "move"])
def test_deleting_or_moving_a_connection_that_a_thread_loops_on(how):
    """As the add-on polls: a call that began when the connection went finishes or fails softly."""
    for run in range(5):
        done = subprocess.run([sys.executable, "-c", RACE, how], timeout=60)
        assert done.returncode == 0, f"run {run}"


def test_a_task_between_two_threads_while_a_third_runs(pair):
    """The lock is released while a call waits: the answering thread and a
    counting thread both run while the asking thread waits in ExecTask."""
    listener, connector = pair
    counted = [0]
    stop = threading.Event()

    def count():
        while not stop.is_set():
            counted[0] += 1

    def answer(request):
        # Answers only once the counting thread has visibly run meanwhile.
        start = counted[0]
        if not wait_until(lambda: counted[0] > start + 1000, limit=5):
            return None
        return bool_reply(request)

    counter = threading.Thread(target=count)
    counter.start()
    answerer = Answerer(listener, answer)
    try:
        connector.SetTaskTimeoutSecs(30)
        for task_id in range(1, 4):
            reply = connector.ExecTask(libhrlp.Message.NewTask(task_id))
            assert reply is not None and reply.Pop_Bool()
    finally:
        answerer.stop()
        stop.set()
        counter.join()


# Run in a network namespace of its own whose only ephemeral port is the one
# connected to, where nothing listens: every attempt's socket is given that
# very port and meets itself (a TCP simultaneous open).
ALONE_ON_ITS_PORT = """
import fcntl, socket, struct, sys, time
import libhrlp

with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
    fcntl.ioctl(s, 0x8914, struct.pack("16sh22x", b"lo", 1))  # SIOCSIFFLAGS: loopback up
with open("/proc/sys/net/ipv4/ip_local_port_range", "w") as ports:
    ports.write("40000 40000")
conn = libhrlp.Connection("127.0.0.1", 40000)
time.sleep(0.5)
sys.exit(3 if conn.IsConnected() else 0)
"""


def test_the_connecting_side_never_takes_itself_for_its_peer():
    namespace = ["unshare", "--user", "--map-root-user", "--net"]
    if subprocess.run(namespace + ["true"], capture_output=True).returncode != 0:
        pytest.skip("no network namespace for an unprivileged user here")
    done = subprocess.run(namespace + [sys.executable, "-c", ALONE_ON_ITS_PORT], capture_output=True, text=True,
                          timeout=60)
    assert (done.returncode, done.stderr) == (0, "")
