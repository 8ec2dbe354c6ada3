#!/usr/bin/python3
"""Counts the updates drawn into an X window over a stretch of time, through the X damage extension.

    x_updates.py WINDOW_ID SECONDS

Prints one number: the bursts of drawing seen on the window and its children. Each damage report is
acknowledged at once, so every drawing request after it reports again; reports closer together than
GAP seconds belong to one update (one redraw is a few requests: clear, curve, copy to the window).
"""
import select
import sys
import time

from Xlib import display
from Xlib.ext import damage

GAP = 0.015


def main():
    window_id, seconds = int(sys.argv[1], 0), float(sys.argv[2])
    d = display.Display()
    d.damage_query_version()  # asks for version 1.1, as the extension needs before any use
    window = d.create_resource_object("window", window_id)
    tracker = window.damage_create(damage.DamageReportNonEmpty)
    notify = d.query_extension("DAMAGE").first_event + damage.DamageNotifyCode
    d.flush()
    end = time.monotonic() + seconds
    updates, last = 0, None
    while True:
        left = end - time.monotonic()
        if left <= 0:
            break
        if not d.pending_events():
            select.select([d.fileno()], [], [], left)
            if not d.pending_events():
                continue
        event = d.next_event()
        if event.type != notify:
            continue
        now = time.monotonic()
        if last is None or now - last > GAP:
            updates += 1
        last = now
        d.damage_subtract(tracker)
        d.flush()
    print(updates)


if __name__ == "__main__":
    main()
