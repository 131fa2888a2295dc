"""Messages and byte vectors shared between Python threads: every call gives an error or a consistent result."""
import subprocess
import sys
import threading

import libhrlp
import pytest

# Threads that each repeat one kind of work on the same objects for a while.
# Each ended the process (a segmentation fault, or the allocator finding its
# heap corrupted) within a second.
PROGRAM = """
import sys, threading, time
import _libhrlp, libhrlp

v = libhrlp.CBytes(16)
box = [libhrlp.Message()]  # the message in use; one thread deletes and replaces it
{setup}

def delete_slice():
    del v[0:3]

def push():
    m = box[0]
    m.Push_Bytes(b"x" * 1000)
    m.Push_String("s" * 100)
    m.Push_Int(1)

def replace():  # now and then, which also keeps the message small
    time.sleep(0.01)
    _libhrlp.delete_Message(box[0])
    box[0] = libhrlp.Message()

VECTOR = [lambda: v.append(1), lambda: v.pop(), lambda: v.reserve(len(v) * 2 + 64), lambda: v.resize(100),
          lambda: v[::2], lambda: v.__setitem__(slice(0, 2), b"abc"), delete_slice, lambda: v.clear(),
          lambda: list(v), lambda: v.insert(v.begin(), 5), lambda: v.erase(v.begin()),
          lambda: libhrlp.CBytes(v), lambda: v.swap(libhrlp.CBytes(50)), lambda: box[0].Push_Bytes(v)]
MESSAGE = [push, lambda: box[0].Pop_Bytes(), lambda: box[0].Pop_String(), lambda: box[0].Rewind(),
           lambda: libhrlp.Message(box[0]), lambda: box[0].GetTypes(), lambda: box[0].Pop_Int(),
           lambda: box[0].VerifyTypes("ysi"), replace]
SENT = [push, lambda: box[0].Rewind(), replace, lambda: connector.Send(box[0]), lambda: listener.Recv(False)]

stop = time.monotonic() + 1.5

def repeat(step):
    while time.monotonic() < stop:
        try:
            step()
        except (IndexError, ValueError, StopIteration):  # a vector emptied, a message deleted meanwhile
            pass

threads = [threading.Thread(target=repeat, args=(step,)) for step in {work}]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
"""
CONNECTED = """
import _hrlptesting
listener = libhrlp.Connection(0)
connector = libhrlp.Connection("127.0.0.1", _hrlptesting.listening_port(listener.GetPointerAsInteger()))
while not (listener.IsConnected() and connector.IsConnected()):
    time.sleep(0.01)
"""


@pytest.mark.parametrize("work, setup", [("VECTOR", ""), ("MESSAGE", ""), ("SENT", CONNECTED)],
                         ids=["vector", "message", "message-sent-while-changed"])
def test_objects_shared_between_threads_never_end_the_process(work, setup):
    done = subprocess.run([sys.executable, "-c", PROGRAM.format(work=work, setup=setup)], capture_output=True,
                          text=True, timeout=60)
    # The messaging library may log what it refuses (a message grown past a frame's limit, say).
    assert done.returncode == 0, done.stderr


def run_together(work, count=4):
    threads = [threading.Thread(target=work) for _ in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def test_changes_from_several_threads_all_count():
    v, m = libhrlp.CBytes(), libhrlp.Message()

    def work():
        for i in range(2000):
            v.append(0)
            middle = len(v) // 2  # once: the length may change before a second reading
            v[middle:middle] = b"ab"
            m.Push_Int(i)

    run_together(work)
    assert sorted(v) == [0] * 8000 + [ord("a")] * 8000 + [ord("b")] * 8000
    assert m.GetTypes() == "i" * 4 * 2000

