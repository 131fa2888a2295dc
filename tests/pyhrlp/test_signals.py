"""Signals while the main thread waits in a connection call: the interpreter's handlers run during the wait, and
what they raise ends the call, as with Python's own blocking calls."""
import signal
import subprocess
import sys

import pytest

# Waits in the main thread, in Recv(True) on a listener that is sent nothing or in ExecTask on a connection whose
# peer never answers, once a watching thread saw the call inside the library (then it prints "inside"). A handler
# that returns leaves the call waiting: the watcher then sends the listener a message, which the call returns.
WAITING = r"""
import signal, sys, threading, time
import _hrlptesting, libhrlp

call, handler = sys.argv[1:]
handled = threading.Event()
signal.signal(signal.SIGINT, signal.default_int_handler)
if handler == "exits":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
elif handler == "returns":
    signal.signal(signal.SIGUSR1, lambda *_: handled.set())

listener = libhrlp.Connection(0)
peer = libhrlp.Connection("127.0.0.1", _hrlptesting.listening_port(listener.GetPointerAsInteger()))
while not (listener.IsConnected() and peer.IsConnected()):
    time.sleep(0.002)
peer.SetTaskTimeoutSecs(3600)
waiting, wait = ((listener, lambda: listener.Recv(True)) if call == "Recv" else
                 (peer, lambda: peer.ExecTask(libhrlp.Message.NewTask(1))))

def watch():
    address, deadline = waiting.GetPointerAsInteger(), time.monotonic() + 10
    while _hrlptesting.calls_inside(address) == 0 and time.monotonic() < deadline:
        time.sleep(0.002)
    print("inside", flush=True)
    if handler == "returns" and handled.wait(10):
        message = libhrlp.Message()
        message.Push_String("after the handler")
        peer.Send(message)

threading.Thread(target=watch, daemon=True).start()
try:
    got = wait()
    print("returned", got.Pop_String() if got else None, flush=True)
except KeyboardInterrupt:
    print("KeyboardInterrupt", flush=True)
"""


@pytest.mark.parametrize("call, handler, signum, returncode, output", [
    ("Recv", "default", signal.SIGINT, 0, "KeyboardInterrupt\n"),
    ("ExecTask", "default", signal.SIGINT, 0, "KeyboardInterrupt\n"),
    ("Recv", "exits", signal.SIGTERM, 3, ""),
    ("ExecTask", "exits", signal.SIGTERM, 3, ""),
    ("Recv", "returns", signal.SIGUSR1, 0, "returned after the handler\n"),
])
def test_a_signal_handler_runs_while_the_main_thread_waits(call, handler, signum, returncode, output):
    child = subprocess.Popen([sys.executable, "-c", WAITING, call, handler], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "inside\n"
        child.send_signal(signum)
        rest, errors = child.communicate(timeout=10)
    finally:
        child.kill()
        child.wait()
    assert (child.returncode, rest, errors) == (returncode, output, "")


# The main thread sends to a peer that takes nothing (a socket that never reads) a frame far larger than what the
# sockets hold, or a small one behind such a frame of another thread. SIGINT's handler runs meanwhile and what it
# raises ends the call: a frame cut part-way closes the peer, as its rest can never follow, and one not begun leaves
# the peer be. A message the handler itself sends to that peer is refused: it would cut the frame in two.
BLOCKED = r"""
import os, select, signal, socket, sys, threading, time
import _hrlptesting, libhrlp

call, handler = sys.argv[1:]
listener = libhrlp.Connection(0)
address = listener.GetPointerAsInteger()
reader = socket.socket()
reader.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
reader.connect(("127.0.0.1", _hrlptesting.listening_port(address)))
while not listener.IsConnected():
    time.sleep(0.002)
listener.SetTaskTimeoutSecs(3600)

def message(size, task=False):
    made = libhrlp.Message.NewTask(1) if task else libhrlp.Message()
    made.Push_Bytes(bytes(size))
    return made

def interrupt(*_):
    if handler == "sends":
        listener.Send(message(1))
    raise KeyboardInterrupt

signal.signal(signal.SIGINT, interrupt)
calls = 1
if call == "Send behind":
    threading.Thread(target=listener.Send, args=(message(8 << 20),), daemon=True).start()
    select.select([reader], [], [], 10)  # that frame is on its way
    calls = 2

def watch():
    deadline = time.monotonic() + 10
    while _hrlptesting.calls_inside(address) < calls and time.monotonic() < deadline:
        time.sleep(0.002)
    os.kill(os.getpid(), signal.SIGINT)

threading.Thread(target=watch, daemon=True).start()
try:
    if call == "ExecTask":
        listener.ExecTask(message(8 << 20, task=True))
    else:
        listener.Send(message(8 << 20 if call == "Send" else 1))
    print("returned", flush=True)
except KeyboardInterrupt:
    print("KeyboardInterrupt, connected:", listener.IsConnected(), flush=True)
listener.Shutdown()
"""
CUT = "libhrlp: closing the peer: a call was interrupted part-way through a frame to it\n"
REFUSED = "libhrlp: not sending a message: a call of the same thread is part-way through a frame to the peer\n"


@pytest.mark.parametrize("call, handler, output, errors", [
    ("Send", "raises", "KeyboardInterrupt, connected: False\n", CUT),
    ("ExecTask", "raises", "KeyboardInterrupt, connected: False\n", CUT),
    ("Send behind", "raises", "KeyboardInterrupt, connected: True\n", ""),
    ("Send", "sends", "KeyboardInterrupt, connected: False\n", REFUSED + CUT),
])
def test_a_signal_handler_runs_while_the_main_thread_waits_to_write(call, handler, output, errors):
    done = subprocess.run([sys.executable, "-c", BLOCKED, call, handler], capture_output=True, text=True, timeout=20)
    assert (done.returncode, done.stdout, done.stderr) == (0, output, errors)


# A handler that forks while the main thread waits (for a message, a reply, or a peer that takes nothing to take a
# frame): the child goes on inside the call, on a connection whose service thread stayed in the parent and whose lock
# another thread may have held at the fork. The child's call ends there, as calls made in a child do; the parent's
# waits on (its watcher ends it once the child is done).
FORKING = r"""
import os, signal, socket, sys, threading, time
import _hrlptesting, libhrlp

listener = libhrlp.Connection(0)
port = _hrlptesting.listening_port(listener.GetPointerAsInteger())
listener.SetTaskTimeoutSecs(3600)
if sys.argv[1] == "Send":
    peer = socket.socket()  # never reads
    peer.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    peer.connect(("127.0.0.1", port))
    frame = libhrlp.Message()
    frame.Push_Bytes(bytes(8 << 20))
    waiting, wait, ready = listener, lambda: listener.Send(frame), listener.IsConnected
else:
    peer = libhrlp.Connection("127.0.0.1", port)
    peer.SetTaskTimeoutSecs(3600)
    waiting, wait = ((listener, lambda: listener.Recv(True)) if sys.argv[1] == "Recv" else
                     (peer, lambda: peer.ExecTask(libhrlp.Message.NewTask(1))))
    ready = lambda: listener.IsConnected() and peer.IsConnected()
while not ready():
    time.sleep(0.002)
forked = []
signal.signal(signal.SIGUSR1, lambda *_: forked.append(os.fork()))

def watch():
    address, deadline = waiting.GetPointerAsInteger(), time.monotonic() + 10
    while _hrlptesting.calls_inside(address) == 0 and time.monotonic() < deadline:
        time.sleep(0.002)
    os.kill(os.getpid(), signal.SIGUSR1)
    while not forked and time.monotonic() < deadline:
        time.sleep(0.002)
    child, deadline = forked[0], time.monotonic() + 10
    while os.waitpid(child, os.WNOHANG)[0] == 0:
        if time.monotonic() > deadline:
            print("the child still waits", flush=True)
            os.kill(child, signal.SIGKILL)
            os.waitpid(child, 0)
            break
        time.sleep(0.002)
    waiting.Shutdown()

threading.Thread(target=watch, daemon=True).start()
got = wait()
print("child" if forked == [0] else "parent", "returned", got, flush=True)
if forked == [0]:
    os._exit(0)
"""


@pytest.mark.parametrize("call", ["Recv", "ExecTask", "Send"])
def test_a_child_forked_by_a_handler_during_a_wait_ends_the_call(call):
    done = subprocess.run([sys.executable, "-c", FORKING, call], capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stdout, done.stderr) == (0, "child returned None\nparent returned None\n", "")
