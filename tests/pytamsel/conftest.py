"""Shared fixtures: a fresh demo network with a manual clock, and sessions to it."""
import gc
import threading

import pytest

import pytamsel as t
import _tamselsim as sim

# The demo unit at the program's default address.
MAIN_UNIT = "127.0.0.1"


@pytest.fixture
def demo():
    sim.LoadDemo()
    sim.SetManualClock(True)
    sim.SetRoundTripDelay(0)
    sim.ResetCallCounts()
    yield
    sim.SetRoundTripDelay(0)
    sim.FlushEvents()
    gc.collect()


@pytest.fixture
def session(demo):
    made = t.Session(MAIN_UNIT, 1)
    assert made.Connected()
    yield made
    del made
    gc.collect()


def unit_guid(session):
    status, guid, _ = session.GetUnitID()
    assert status == t.TAMSEL_STATUS_OK
    return guid


def playable_pk(session):
    """Key of a preset of the unit that can be taken."""
    status, states = session.GetPresetStates()
    assert status == t.TAMSEL_STATUS_OK
    return next(state.PK for state in states if state.TRT > 0)


class Recorder:
    """A callable that records its arguments and the thread it ran on."""

    def __init__(self):
        self._lock = threading.Lock()
        self._calls = []

    def __call__(self, *args):
        with self._lock:
            self._calls.append((threading.get_ident(), args))

    @property
    def calls(self):
        with self._lock:
            return [args for _, args in self._calls]

    @property
    def threads(self):
        with self._lock:
            return {thread for thread, _ in self._calls}
