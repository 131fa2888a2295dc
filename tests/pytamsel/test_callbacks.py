"""State and playback event callbacks into Python."""
import gc
import subprocess
import sys
import threading
import time
import weakref

import pytest

import pytamsel as t
import _tamselsim as sim
from conftest import MAIN_UNIT, Recorder, playable_pk, unit_guid

OK = t.TAMSEL_STATUS_OK


def test_take_from_python_brings_state_and_playback_events_on_the_library_thread(session):
    states, playback = Recorder(), Recorder()
    for kind in (t.TAMSEL_STATE_PRESETSTATES, t.TAMSEL_STATE_TIMECODE):
        assert session.SetStateEventCallback(kind, states, "mine") is None
    assert session.SetPlaybackEventCallback(playback, None) is None
    pk = playable_pk(session)

    assert session.Take(pk) == OK
    sim.Advance(300)
    assert session.Pause(pk) == OK
    assert session.End(pk) == OK
    sim.FlushEvents()

    assert (t.TAMSEL_STATE_PRESETSTATES, "mine") in states.calls
    assert (t.TAMSEL_STATE_TIMECODE, "mine") in states.calls
    assert all(isinstance(kind, t.StateEventType) for kind, _ in states.calls)
    events = [args[0] for args in playback.calls]
    assert events == [t.TAMSEL_PBEVENT_TAKE, t.TAMSEL_PBEVENT_PAUSE, t.TAMSEL_PBEVENT_END]
    for event, event_pk, position, user_data in playback.calls:
        assert isinstance(event, t.PlaybackEventType)
        assert event_pk == pk and type(position) is int and user_data is None
    assert threading.get_ident() not in states.threads | playback.threads


def test_one_entry_per_session_for_every_state_type(session):
    guid = unit_guid(session)
    first, second = Recorder(), Recorder()
    session.SetStateEventCallback(t.TAMSEL_STATE_PRESETS, first, "A")
    session.SetStateEventCallback(t.TAMSEL_STATE_ASSETS, second, "B")
    sim.FireStateEvent(guid, t.TAMSEL_STATE_PRESETS)
    sim.FireStateEvent(guid, t.TAMSEL_STATE_ASSETS)
    sim.FlushEvents()
    assert first.calls == []
    assert second.calls == [(t.TAMSEL_STATE_PRESETS, "B"), (t.TAMSEL_STATE_ASSETS, "B")]

    # Clearing one type leaves the entry for the others.
    session.SetStateEventCallback(t.TAMSEL_STATE_ASSETS, None, None)
    sim.FireStateEvent(guid, t.TAMSEL_STATE_ASSETS)
    sim.FireStateEvent(guid, t.TAMSEL_STATE_PRESETS)
    sim.FlushEvents()
    assert second.calls[2:] == [(t.TAMSEL_STATE_PRESETS, "B")]


def test_playback_callback_gets_the_fired_values(session):
    guid = unit_guid(session)
    playback = Recorder()
    data = {"key": 1}
    session.SetPlaybackEventCallback(playback, data)
    sim.FirePlaybackEvent(guid, t.TAMSEL_PBEVENT_SEEK, 42, -7)
    sim.FlushEvents()
    assert playback.calls == [(t.TAMSEL_PBEVENT_SEEK, 42, -7, data)]
    assert playback.calls[0][3] is data
    session.SetPlaybackEventCallback(None, None)
    sim.FirePlaybackEvent(guid, t.TAMSEL_PBEVENT_END, 42, 0)
    sim.FlushEvents()
    assert len(playback.calls) == 1


def test_not_callable_registration_is_taken_and_does_nothing(session, monkeypatch):
    guid = unit_guid(session)
    unraisable = []
    monkeypatch.setattr(sys, "unraisablehook", unraisable.append)
    session.SetStateEventCallback(t.TAMSEL_STATE_PRESETS, 42, None)
    session.SetPlaybackEventCallback("not callable", None)
    sim.FireStateEvent(guid, t.TAMSEL_STATE_PRESETS)
    sim.FirePlaybackEvent(guid, t.TAMSEL_PBEVENT_TAKE, 1, 0)
    sim.FlushEvents()
    assert unraisable == []


def test_two_sessions_keep_separate_entries(demo):
    first, second = t.Session(MAIN_UNIT, 1), t.Session(MAIN_UNIT, 1)
    guid = unit_guid(first)
    one, two = Recorder(), Recorder()
    first.SetStateEventCallback(t.TAMSEL_STATE_HWSTATE, one, 1)
    second.SetStateEventCallback(t.TAMSEL_STATE_HWSTATE, two, 2)
    sim.FireStateEvent(guid, t.TAMSEL_STATE_HWSTATE)
    sim.FlushEvents()
    assert one.calls == [(t.TAMSEL_STATE_HWSTATE, 1)]
    assert two.calls == [(t.TAMSEL_STATE_HWSTATE, 2)]


def test_exception_in_a_callback_is_reported_and_goes_no_further(session, monkeypatch):
    guid = unit_guid(session)
    unraisable = []
    monkeypatch.setattr(sys, "unraisablehook", unraisable.append)

    def failing(*args):
        raise ValueError("callback failed")

    session.SetStateEventCallback(t.TAMSEL_STATE_PRESETS, failing, None)
    session.SetPlaybackEventCallback(failing, None)
    sim.FireStateEvent(guid, t.TAMSEL_STATE_PRESETS)
    sim.FirePlaybackEvent(guid, t.TAMSEL_PBEVENT_TAKE, 1, 0)
    sim.FlushEvents()
    assert [type(u.exc_value) for u in unraisable] == [ValueError, ValueError]
    # Later events are still delivered.
    later = Recorder()
    session.SetStateEventCallback(t.TAMSEL_STATE_PRESETS, later, None)
    sim.FireStateEvent(guid, t.TAMSEL_STATE_PRESETS)
    sim.FlushEvents()
    assert later.calls == [(t.TAMSEL_STATE_PRESETS, None)]


class Firing:
    """Fires state and playback events at a unit from a thread of its own."""

    def __init__(self, guid):
        self._guid = guid
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self._stop.is_set():
            sim.FireStateEvent(self._guid, t.TAMSEL_STATE_PRESETS)
            sim.FirePlaybackEvent(self._guid, t.TAMSEL_PBEVENT_TAKE, 1, 0)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(30)
        assert not self._thread.is_alive()


def busy_callback(recorder):
    def callback(*args):
        sum(range(2000))  # holds the interpreter lock for a while
        recorder(*args)
    return callback


def wait_for_more_calls(recorder, count):
    """Spins (so the library's thread gets the interpreter lock in turn) until
    the recorder has more than count calls."""
    deadline = time.monotonic() + 10
    while len(recorder.calls) <= count:
        assert time.monotonic() < deadline, "no callback arrived"


def run_bounded(work, seconds=60):
    """Runs work on a thread and fails, instead of hanging, if it never ends."""
    errors = []

    def guarded():
        try:
            work()
        except BaseException as error:  # reported below
            errors.append(error)

    thread = threading.Thread(target=guarded, daemon=True)
    thread.start()
    thread.join(seconds)
    assert not thread.is_alive(), "deadlock"
    assert errors == []


def test_clearing_callbacks_while_events_fire(session):
    guid = unit_guid(session)
    recorder = Recorder()
    callback = busy_callback(recorder)
    after_clearing = []

    def churn():
        for _ in range(200):
            count = len(recorder.calls)
            session.SetStateEventCallback(t.TAMSEL_STATE_PRESETS, callback, None)
            session.SetPlaybackEventCallback(callback, None)
            wait_for_more_calls(recorder, count)  # events are arriving now
            session.SetStateEventCallback(t.TAMSEL_STATE_PRESETS, None, None)
            session.SetPlaybackEventCallback(None, None)
            # Once clearing has returned, no callback of that registration runs.
            count = len(recorder.calls)
            sim.FlushEvents()
            after_clearing.append(len(recorder.calls) - count)

    with Firing(guid):
        run_bounded(churn)
    assert after_clearing == [0] * 200


def test_deleting_sessions_while_events_fire(demo):
    guid = unit_guid(t.Session(MAIN_UNIT, 1))
    recorder = Recorder()

    def open_and_delete():
        for _ in range(100):
            session = t.Session(MAIN_UNIT, 1)
            count = len(recorder.calls)
            session.SetStateEventCallback(t.TAMSEL_STATE_PRESETS, busy_callback(recorder), None)
            session.SetPlaybackEventCallback(busy_callback(recorder), None)
            wait_for_more_calls(recorder, count)
            del session

    with Firing(guid):
        run_bounded(open_and_delete)


def test_a_deleted_session_releases_its_callbacks(demo):
    class UserData:
        pass

    session = t.Session(MAIN_UNIT, 1)
    data = UserData()
    watch = weakref.ref(data)
    session.SetStateEventCallback(t.TAMSEL_STATE_PRESETS, Recorder(), data)
    session.SetPlaybackEventCallback(Recorder(), data)
    del data
    gc.collect()
    assert watch() is not None  # the registration holds it
    del session
    gc.collect()
    assert watch() is None


EXIT_WHILE_CALLBACKS_RUN = """
import sys, time
import pytamsel as t, _tamselsim as sim
sim.LoadDemo()
sim.SetManualClock(False)
sessions = [t.Session("127.0.0.1", 1) for _ in range(3)]
def callback(*args):
    time.sleep(0.02)  # gives the lock up in the middle of the callback
for s in sessions:
    s.SetStateEventCallback(t.TAMSEL_STATE_TIMECODE, callback, None)
    s.SetPlaybackEventCallback(callback, None)
for state in sessions[0].GetPresetStates()[1]:
    if state.TRT > 0:
        sessions[0].Take(state.PK)
time.sleep(float(sys.argv[1]))
print("leaving")
"""


@pytest.mark.parametrize("seconds", ["0.15", "0.35"])
def test_interpreter_exits_cleanly_while_callbacks_run(seconds):
    """Callbacks stop before the interpreter finalises; sessions left alive do not hang the exit."""
    result = subprocess.run([sys.executable, "-c", EXIT_WHILE_CALLBACKS_RUN, seconds], capture_output=True,
                            text=True, timeout=60)
    assert (result.returncode, result.stdout, result.stderr) == (0, "leaving\n", "")
