"""Kelvane as the add-on sees it: the module's two functions, and whole Python
processes that end while the preferences window lives."""
import os
import subprocess
import sys

import pytest

import Kelvane

# What every process below starts with: a preferences object that says when
# it is released.
PRELUDE = """
import sys
import time
import Kelvane

class Prefs(dict):
    DefaultValues = {"TamselIP": "", "IdleKeyText": "#FF8800"}

    def Save(self):
        pass

    def __del__(self):
        print("preferences released", flush=True)

def prefs():
    return Prefs(ShowTimeCodes=True, TamselIP="127.0.0.1", IdleKeyText="#FF8800")
"""

# The offscreen platform's notes on what it cannot do; anything else on
# standard error is a fault.
PLATFORM_NOTE = "This plugin does not support "


def run_addon(script, env=None):
    return subprocess.run([sys.executable, "-c", PRELUDE + script], capture_output=True, text=True, timeout=60,
                          env=env)


def test_defines_init_and_toggle_only():
    assert [name for name in vars(Kelvane) if not name.startswith("__")] == ["Init", "Toggle"]
    assert Kelvane.Init.__doc__ == "Init(arg0: object) -> bool\n"
    assert Kelvane.Toggle.__doc__ == "Toggle() -> bool\n"


def test_toggle_before_init_only_flips_the_wish():
    assert [Kelvane.Toggle() for _ in range(3)] == [True, False, True]


@pytest.mark.parametrize("call", [lambda: Kelvane.Init(), lambda: Kelvane.Init(1, 2),
                                  lambda: Kelvane.Init(prefs=1), lambda: Kelvane.Toggle(1)])
def test_other_arguments_raise_type_error(call):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        call()


@pytest.mark.parametrize("script, status, released", [
    # The window is shown and the GUI thread runs for a while.
    ("Kelvane.Init(prefs())\nassert Kelvane.Toggle()\ntime.sleep(0.5)\n", 0, 1),
    # The process ends at once, never handing over the lock on its own: the GUI
    # thread is still waiting for it to build the window.
    ("sys.setswitchinterval(60)\nKelvane.Init(prefs())\nKelvane.Toggle()\n", 0, 1),
    # A second Init releases its object at once; the exit status stays the script's.
    ("Kelvane.Init(prefs())\nKelvane.Init(prefs())\nKelvane.Toggle()\nraise SystemExit(3)\n", 3, 2),
    # Another thread's Init starts the GUI thread while this one's Init reads
    # the defaults: there is still one GUI thread, and both objects go.
    ("import threading\n"
     "reading, go = threading.Event(), threading.Event()\n"
     "class Slow(Prefs):\n"
     "    @property\n"
     "    def DefaultValues(self):\n"
     "        reading.set()\n"
     "        go.wait()\n"
     "        return {}\n"
     "slow = threading.Thread(target=Kelvane.Init, args=(Slow(),))\n"
     "slow.start()\nreading.wait()\nKelvane.Init(prefs())\ngo.set()\nslow.join()\n"
     "assert Kelvane.Toggle()\ntime.sleep(0.3)\n", 0, 2),
], ids=["shown", "gui-thread-waits-for-lock", "second-init-and-exit-status", "init-on-two-threads"])
def test_addon_process_ends_cleanly(script, status, released):
    result = run_addon(script)
    assert result.returncode == status, result.stderr
    # Released while the interpreter still runs, so __del__ can still print.
    assert result.stdout.splitlines() == ["preferences released"] * released
    assert [line for line in result.stderr.splitlines() if not line.startswith(PLATFORM_NOTE)] == []


# Preferences that say which of them the window reads, for an Init that runs
# inside another: DefaultValues is Python code, and may call Init itself.
NAMED = """
class Named(Prefs):
    def __init__(self, name):
        super().__init__(ShowTimeCodes=True)
        self.name = name

    def __iter__(self):
        print("read", self.name, flush=True)
        return super().__iter__()

def calling_init(inner):
    class CallingInit(Named):
        @property
        def DefaultValues(self):
            try:
                Kelvane.Init(inner)
            except AttributeError:
                pass
            return Prefs.DefaultValues
    return CallingInit

class NoDefaults(Named):
    @property
    def DefaultValues(self):
        raise AttributeError("DefaultValues")
"""


@pytest.mark.parametrize("inner, reader", [
    # The inner Init got through first: the window reads its object.
    ("Named('inner')", "inner"),
    # The inner Init failed: its object does not take the place of the outer one's.
    ("NoDefaults('inner')", "outer"),
], ids=["inner-init-succeeds", "inner-init-fails"])
def test_init_inside_init_starts_one_gui_thread(inner, reader):
    result = run_addon(NAMED + f"Kelvane.Init(calling_init({inner})('outer'))\n"
                       "Kelvane.Toggle()\ntime.sleep(0.3)\n")
    assert result.returncode == 0, result.stderr
    assert [line for line in result.stderr.splitlines() if not line.startswith(PLATFORM_NOTE)] == []
    lines = result.stdout.splitlines()
    assert {line for line in lines if line.startswith("read ")} == {"read " + reader}, lines


def test_init_without_a_display_raises_and_the_process_goes_on():
    # Qt's fatal error for a display it cannot reach ended the process.
    env = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["QT_QPA_PLATFORM"] = "xcb"
    result = run_addon("for attempt in range(2):\n"
                       "    try:\n"
                       "        Kelvane.Init(prefs())\n"
                       "    except RuntimeError as error:\n"
                       "        print('Init:', str(error).splitlines()[0], flush=True)\n"
                       "print('Toggle:', Kelvane.Toggle(), flush=True)\n"
                       "raise SystemExit(3)\n", env)
    assert result.returncode == 3, result.stderr
    failed = "Init: This application failed to start because no Qt platform plugin could be initialized."
    # A later Init raises the same error and keeps nothing; the first object
    # goes at exit, as it does after a successful start.
    assert [line.split(" Reinstalling")[0] for line in result.stdout.splitlines()] == [
        failed, "preferences released", failed, "Toggle: True", "preferences released"]
