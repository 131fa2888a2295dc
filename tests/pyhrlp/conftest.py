"""Shared helpers: connections on free ports, bounded waits, task answerers."""
import gc
import threading
import time

import pytest

import _hrlptesting
import _libhrlp
import libhrlp  # SWIG's proxy module: gives the objects their classes and destructors


def wait_until(condition, limit=10.0):
    """Polls condition until it holds or limit seconds pass; returns its last value."""
    deadline = time.monotonic() + limit
    while not condition():
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.002)
    return True


def listening():
    """A listening connection on a free port, and the port."""
    conn = libhrlp.Connection(0)
    port = _hrlptesting.listening_port(conn.GetPointerAsInteger())
    assert port != 0
    return conn, port


def receive(conn):
    """The next plain message on conn, waiting a bounded time."""
    got = []
    wait_until(lambda: got.append(conn.Recv(False)) or got[-1] is not None)
    return got[-1]


class Answerer:
    """Answers task requests on a connection from a Python thread: reply(request)
    gives the reply message, or None for no answer."""

    def __init__(self, conn, reply):
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(conn, reply), daemon=True)
        self._thread.start()

    def _run(self, conn, reply):
        while not self._stop.is_set():
            request = conn.PopNextTaskRequest()
            if request is None:
                time.sleep(0.0005)
                continue
            answer = reply(request)
            if answer is not None:
                conn.Send(answer)

    def stop(self):
        self._stop.set()
        self._thread.join()


def bool_reply(request, value=True):
    reply = libhrlp.Message.NewTaskReply(request.GetTaskID())
    reply.Push_Bool(value)
    return reply


@pytest.fixture
def pair():
    """A listening and a connecting connection, connected to each other."""
    listener, port = listening()
    connector = libhrlp.Connection("127.0.0.1", port)
    assert wait_until(lambda: listener.IsConnected() and connector.IsConnected())
    yield listener, connector
    del listener, connector
    gc.collect()


def raises_exactly(call, error, text):
    """Runs call and checks it raises exactly error with exactly text."""
    with pytest.raises(BaseException) as caught:
        call()
    assert type(caught.value) is error, caught.value
    assert str(caught.value) == text
