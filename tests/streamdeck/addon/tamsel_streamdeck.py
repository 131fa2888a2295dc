"""Stand-in for the Stream Deck add-on, for tests of the program's bridge only.

It connects to the bridge on 127.0.0.1:9705, shows its preferences window
through Kelvane and answers "togglegui", "ch_ip" and "exitnow". It leaves when
the program that started it is gone, so a test that crashes leaves nothing
behind. Environment variables name the files it reports to and make it
misbehave on purpose:

TAMSEL_ADDON_PIDFILE  its pid, written at start (after ignoring SIGTERM when stubborn)
TAMSEL_ADDON_LOG      one JSON line per request: task identifier, value types,
                      values, and for "togglegui" what Kelvane.Toggle() gave
TAMSEL_ADDON_PREFS    where the preferences' Save writes them (JSON)
TAMSEL_ADDON_MODE     "silent": never connects (needs no module) and waits to be
                      ended; "stubborn": the same, ignoring SIGTERM; "alone":
                      exits by itself, status 0, once connected
TAMSEL_ADDON_DELAY    seconds to wait before connecting
TAMSEL_ADDON_REPLY    the answer to "togglegui" and "ch_ip": "false", "int",
                      "two" (two booleans), "close" (drops the connection
                      unanswered, then connects again) or "hang" (answers
                      nothing from then on)
TAMSEL_ADDON_NOISE    any text: before each answer to "togglegui" or "ch_ip",
                      sends a plain message and a task request of its own
TAMSEL_ADDON_EXITNOW  "refuse" (answers false and stays), "linger" (answers
                      true and stays), "drop" (exits without answering, its
                      connection closing as it goes) or "vanish" (exits
                      without answering, while a helper holds its connection
                      open for a second)
"""
import json
import os
import signal
import sys
import time

PORT = 9705


def setting(name):
    return os.environ.get(name, "")


def append(variable, text):
    path = setting(variable)
    if path:
        with open(path, "a", encoding="utf-8") as out:
            out.write(text)


class Prefs(dict):
    DefaultValues = {"ShowTimeCodes": True, "TamselIP": "", "IdleKeyText": "#FF8800"}

    def Save(self):
        path = setting("TAMSEL_ADDON_PREFS")
        if path:
            with open(path, "w", encoding="utf-8") as out:
                json.dump(dict(self), out)


class Addon:
    def __init__(self):
        self.parent = os.getppid()

    def orphaned(self):
        return os.getppid() != self.parent

    def idle_until_orphaned(self):
        while not self.orphaned():
            time.sleep(0.05)
        return 0

    def run(self):
        mode = setting("TAMSEL_ADDON_MODE")
        if mode == "stubborn":
            signal.signal(signal.SIGTERM, signal.SIG_IGN)
        # Written once the add-on behaves as told.
        pidfile = setting("TAMSEL_ADDON_PIDFILE")
        if pidfile:
            with open(pidfile + ".tmp", "w", encoding="utf-8") as out:
                out.write(f"{os.getpid()}\n")
            os.replace(pidfile + ".tmp", pidfile)
        if mode in ("silent", "stubborn"):
            return self.idle_until_orphaned()

        import Kelvane
        import libhrlp
        self.hrlp = libhrlp
        self.kelvane = Kelvane
        Kelvane.Init(Prefs(ShowTimeCodes=True, TamselIP="", IdleKeyText="#FF8800"))
        time.sleep(float(setting("TAMSEL_ADDON_DELAY") or 0))
        self.conn = libhrlp.Connection("127.0.0.1", PORT)
        if mode == "alone":
            while not self.conn.IsConnected() and not self.orphaned():
                time.sleep(0.005)
            return 0
        return self.serve()

    def serve(self):
        while not self.orphaned():
            request = self.conn.PopNextTaskRequest()
            if request is None:
                time.sleep(0.002)
                continue
            status = self.answer(request)
            if status is not None:
                return status
        return 0

    def answer(self, request):
        """Answers one request; an exit status when the add-on is to leave."""
        types = request.GetTypes()
        pops = {"s": request.Pop_String, "i": request.Pop_Int, "f": request.Pop_Float, "b": request.Pop_Bool}
        values = [pops[letter]() if letter in pops else None for letter in types]
        entry = {"task": request.GetTaskID(), "types": types, "values": values}
        command = values[0] if values else None
        if command == "togglegui":
            entry["shown"] = self.kelvane.Toggle()
        append("TAMSEL_ADDON_LOG", json.dumps(entry) + "\n")

        if command == "exitnow":
            how = setting("TAMSEL_ADDON_EXITNOW")
            if how == "drop":
                return 0
            if how == "vanish":
                if os.fork() == 0:
                    time.sleep(1)
                    os._exit(0)
                os._exit(0)
            self.reply(request, how != "refuse")
            return None if how in ("refuse", "linger") else 0

        if setting("TAMSEL_ADDON_NOISE"):
            unasked = self.hrlp.Message()
            unasked.Push_String("unasked")
            self.conn.Send(unasked)
            self.conn.Send(self.hrlp.Message.NewTask(1000 + request.GetTaskID()))
        how = setting("TAMSEL_ADDON_REPLY")
        if how == "hang":
            return self.idle_until_orphaned()
        if how == "close":
            del self.conn
            self.conn = self.hrlp.Connection("127.0.0.1", PORT)
            return None
        self.reply(request, *{"false": [False], "int": [1], "two": [True, True]}.get(how, [True]))
        return None

    def reply(self, request, *values):
        answer = self.hrlp.Message.NewTaskReply(request.GetTaskID())
        for value in values:
            if isinstance(value, bool):
                answer.Push_Bool(value)
            else:
                answer.Push_Int(value)
        self.conn.Send(answer)


def main():
    addon = Addon()
    status = addon.run()
    # The connection goes before the interpreter does.
    addon.conn = None
    return status


if __name__ == "__main__":
    sys.exit(main())
