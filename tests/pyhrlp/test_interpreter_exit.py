"""A program exits with its own status while daemon threads are inside the module."""
import subprocess
import sys

import pytest

# A daemon thread keeps calling into the module while the main thread exits.
# The cycle left behind is collected while the interpreter finalizes: it wakes
# calls that wait and gives the lock up for a while, so the daemon thread's
# next call returns just then, when CPython no longer lets it run.
PROGRAM = """
import gc, sys, threading, time
import _libhrlp, libhrlp

conn = libhrlp.Connection(0)
vec = libhrlp.CBytes(64)

def poll():
    while True:
        conn.PopNextTaskRequest()

def wait():
    while True:
        conn.Recv(True)

def iterate():
    while True:
        for byte in vec:
            pass
        position = vec.begin() + 1
        position.incr()
        position.value()

class GoneLast:  # keeps what it calls: module globals may be gone by then
    def __init__(self, shutdown, conn, sleep):
        self.shutdown, self.conn, self.sleep = shutdown, conn, sleep
        self.cycle = self

    def __del__(self):
        self.shutdown(self.conn)
        self.sleep(0.3)

threading.Thread(target={loop}, daemon=True).start()
time.sleep(0.05)
gc.disable()
GoneLast(_libhrlp.Connection_Shutdown, conn, time.sleep)
sys.exit(5)
"""


@pytest.mark.parametrize("loop", ["poll", "wait", "iterate"])
def test_exit_status_with_a_daemon_thread_inside(loop):
    done = subprocess.run([sys.executable, "-c", PROGRAM.format(loop=loop)], capture_output=True, text=True,
                          timeout=60)
    assert (done.returncode, done.stderr) == (5, "")


# A daemon thread in byte-vector work, successful or failing, when the script
# exits: the exit lands at a random point of that work, so each is run often.
VECTOR_PROGRAM = """
import sys, threading, time
import libhrlp

vec, empty = libhrlp.CBytes(64), libhrlp.CBytes()

def work():
    while True:
        try:
            {step}
        except {error}:
            pass

threading.Thread(target=work, daemon=True).start()
time.sleep(0.01)
sys.exit(7)
"""
VECTOR_RUNS = 20


@pytest.mark.parametrize("step, error", [
    ("vec[::2]", "()"),
    ("del vec[0:2]; vec[0:0] = (1, 2)", "()"),
    ("vec[1:3] = b'xy'", "()"),
    ("empty.front()", "IndexError"),
    ("empty.pop()", "IndexError"),
    ("vec[100]", "IndexError"),
    ("vec.reserve(2 ** 62)", "MemoryError"),
], ids=["slice", "delete-slice", "assign-slice", "front-of-empty", "pop-empty", "bad-index", "huge-reserve"])
def test_exit_status_with_a_daemon_thread_in_byte_vector_work(step, error):
    program = VECTOR_PROGRAM.format(step=step, error=error)
    runs = [subprocess.Popen([sys.executable, "-c", program], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True) for _ in range(VECTOR_RUNS)]
    ends = [(run.wait(timeout=60), run.stderr.read()) for run in runs]
    for run in runs:
        run.stdout.close()
        run.stderr.close()
    assert ends == [(7, "")] * VECTOR_RUNS
