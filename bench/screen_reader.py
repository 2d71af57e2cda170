#!/usr/bin/env python3
# A screen reader's share of the work, for the console benchmark: it listens
# on the accessibility bus to every object and focus notice a program gives
# and, as a reader does, reads what each one names (its name, role and
# states) before it takes the next. Prints "ready" once it listens, then
# "quiet N" each time 100 ms pass without a notice, N the notices read so far.
import sys

from gi.repository import Gio, GLib

QUIET_MS = 100


def main():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    read = 0
    quiet = [None]
    loop = GLib.MainLoop()

    def ask(sender, path, interface, method, args=None):
        try:
            bus.call_sync(sender, path, interface, method, args, None, Gio.DBusCallFlags.NONE, 2000, None)
        except GLib.Error:
            pass  # an object gone since: a reader skips it

    def said():
        print("quiet", read, flush=True)
        quiet[0] = None
        return False

    def notice(connection, sender, path, interface, signal, args):
        nonlocal read
        if not interface.startswith("org.a11y.atspi.Event."):
            return
        read += 1
        ask(sender, path, "org.freedesktop.DBus.Properties", "Get",
            GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")))
        ask(sender, path, "org.a11y.atspi.Accessible", "GetRole")
        ask(sender, path, "org.a11y.atspi.Accessible", "GetState")
        if quiet[0] is not None:
            GLib.source_remove(quiet[0])
        quiet[0] = GLib.timeout_add(QUIET_MS, said)

    bus.signal_subscribe(None, None, None, None, None, Gio.DBusSignalFlags.NONE, notice)
    for event in ("object:", "focus:"):
        bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                      "RegisterEvent", GLib.Variant("(sass)", (event, [], "")), None, Gio.DBusCallFlags.NONE, -1,
                      None)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    sys.exit(main())
