#!/usr/bin/python3
"""A notification server of the tests' own on the bus in DBUS_SESSION_BUS_ADDRESS.

Prints "ready" once it owns org.freedesktop.Notifications, then one JSON line per Notify call
it received: {"app", "replaces", "summary", "body", "hints"}. Its first argument decides how it
answers Notify: "accept" (an id), "error" (a D-Bus error), "hang" (never), "vanish" (exits
without answering). It ends when its standard input closes.
"""
import json
import sys
import threading

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus, mode):
        super().__init__(bus, PATH)
        self.mode = mode
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("test-server", "ombry-tests", "1", "1.2")

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout, reply, error):
        print(json.dumps({"app": str(app), "replaces": int(replaces), "summary": str(summary),
                          "body": str(body),
                          "hints": {str(k): str(v) for k, v in hints.items()}}), flush=True)
        if self.mode == "accept":
            reply(dbus.UInt32(self.next_id))
            self.next_id += 1
        elif self.mode == "error":
            error(dbus.exceptions.DBusException("refused", name="org.example.Error.Refused"))
        elif self.mode == "vanish":
            GLib.idle_add(loop.quit)
        # "hang": no answer at all


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
server = Server(bus, sys.argv[1] if len(sys.argv) > 1 else "accept")
owned = dbus.service.BusName(NAME, bus, do_not_queue=True)
loop = GLib.MainLoop()


def watch_stdin():
    sys.stdin.read()
    GLib.idle_add(loop.quit)


threading.Thread(target=watch_stdin, daemon=True).start()
print("ready", flush=True)
loop.run()
