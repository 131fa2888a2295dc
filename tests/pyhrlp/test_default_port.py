"""Connections made without a port use 5953 (ctest runs this file alone on that port)."""
import fcntl
import os
import socket

import pytest

import _libhrlp
import libhrlp
from conftest import wait_until

DEFAULT_PORT = 5953


@pytest.fixture(autouse=True, scope="module")
def the_port_to_ourselves():
    """ctest's resource lock covers one run only: runs of other builds on this machine wait here."""
    lock = os.open("/tmp/tamsel-hrlp-port-5953.lock", os.O_RDONLY | os.O_CREAT | os.O_CLOEXEC, 0o644)
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield
    finally:
        os.close(lock)


def test_without_a_port_both_sides_use_5953():
    listener = libhrlp.Connection()
    connector = libhrlp.Connection("127.0.0.1")
    assert wait_until(lambda: listener.IsConnected() and connector.IsConnected())

    message = libhrlp.Message()
    message.Push_String("on 5953")
    connector.Send(message)
    assert wait_until(lambda: listener.Recv(False) is not None)

    # Something other than our peer on that very port is closed at once, as a second peer.
    with socket.create_connection(("127.0.0.1", DEFAULT_PORT), timeout=10) as stranger:
        assert stranger.recv(1) == b""


def test_without_a_port_a_port_taken_is_said_too(capfd):
    with socket.socket() as holder:
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # as the library binds: TIME_WAIT does not count
        holder.bind(("127.0.0.1", DEFAULT_PORT))
        holder.listen()
        capfd.readouterr()
        taken = libhrlp.Connection()
        assert capfd.readouterr().err == "libhrlp: cannot listen on 127.0.0.1 port 5953: Address already in use\n"
        assert taken.IsConnected() is False


def test_flat_constructor_without_arguments():
    conn = _libhrlp.new_Connection()
    try:
        with socket.create_connection(("127.0.0.1", DEFAULT_PORT), timeout=10):
            pass
    finally:
        _libhrlp.delete_Connection(conn)
