#!/usr/bin/python3
# A desktop's GlobalShortcuts portal on a private session bus, as far as the program's client uses
# it: sessions, BindShortcuts and the Activated signal. The test reads what was bound and presses a
# bound shortcut through com.vesklive.TestPortal at /test. Prints "ready" once it owns the name.
import json

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, portal):
        super().__init__(bus, path)
        self.path = path
        self.portal = portal
        self.shortcuts = []

    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        self.portal.sessions.pop(self.path, None)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.sessions = {}
        self.created = 0

    def answer(self, sender, options, results):
        path = "%s/request/%s/%s" % (PATH, sender_part(sender), options["handle_token"])
        request = Request(self.bus, path)

        def respond():
            request.Response(dbus.UInt32(0), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        GLib.idle_add(respond)
        return dbus.ObjectPath(path)

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.created += 1
        path = "%s/session/%s/%s" % (PATH, sender_part(sender), options["session_handle_token"])
        self.sessions[path] = Session(self.bus, path, self)
        return self.answer(sender, options, {"session_handle": dbus.String(path)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        self.sessions[str(session)].shortcuts = [
            [str(id), str(properties.get("description", "")), str(properties.get("preferred_trigger", ""))]
            for id, properties in shortcuts
        ]
        return self.answer(sender, options, {"shortcuts": dbus.Array(shortcuts, signature="(sa{sv})")})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass


class Control(dbus.service.Object):
    def __init__(self, bus, portal):
        super().__init__(bus, "/test")
        self.portal = portal

    @dbus.service.method("com.vesklive.TestPortal", in_signature="", out_signature="s")
    def State(self):
        open_sessions = [sorted(session.shortcuts) for session in self.portal.sessions.values()]
        return json.dumps({"created": self.portal.created, "open": open_sessions})

    @dbus.service.method("com.vesklive.TestPortal", in_signature="s", out_signature="b")
    def Press(self, shortcut_id):
        for path, session in self.portal.sessions.items():
            if any(entry[0] == shortcut_id for entry in session.shortcuts):
                self.portal.Activated(dbus.ObjectPath(path), shortcut_id, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))
                return True
        return False


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
portal = Portal(bus)
control = Control(bus, portal)
name = dbus.service.BusName(PORTAL, bus)
print("ready", flush=True)
GLib.MainLoop().run()
