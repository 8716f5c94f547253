#!/usr/bin/env python3
"""Finds the Event Log records of one logmgrd.exe run in wine's +eventlog trace.

Wine stores nothing, but traces each ReportEventW call (type, category,
event id) and then its text, on err:, warn: or trace:eventlog lines. Usage:
eventlog_check.py TRACE MARKER; prints the records and checks that each of
the five severities sent with MARKER came out once, with its type,
category, event id 4096 and the whole line.
"""
import re
import sys

EXPECTED = {  # severity word in the line -> (event type, category)
    "FATAL": (1, 1),
    "ERROR": (1, 2),
    "WARN": (2, 3),
    "INFO": (4, 4),
    "DEBUG": (4, 5),
}


def records(trace):
    found, current = [], None
    for line in trace.splitlines():
        call = re.search(r"ReportEventW \(\s*[^,]*,\s*0x([0-9a-f]+),\s*0x([0-9a-f]+),\s*0x([0-9a-f]+)",
                         line)
        if call:
            current = [int(g, 16) for g in call.groups()]
            continue
        text = re.search(r"(?:err|warn|trace):eventlog:\S*\s+(.*)$", line)
        if text and current is not None:
            body = text.group(1)
            if body.startswith('L"') and body.endswith('"'):
                body = body[2:-1]
            found.append((current[0], current[1], current[2], body))
            current = None
    return found


def main():
    trace = open(sys.argv[1], errors="replace").read()
    marker = sys.argv[2]
    mine = [r for r in records(trace) if marker in r[3]]
    for r in mine:
        print(f"type {r[0]} category {r[1]} event id {r[2]}: {r[3]}")
    problems = []
    for severity, (event_type, category) in EXPECTED.items():
        matching = [r for r in mine if re.search(r"\| %s\s*\| %s" % (severity, re.escape(marker)), r[3])]
        if len(matching) != 1:
            problems.append(f"{severity}: {len(matching)} records")
            continue
        r = matching[0]
        if (r[0], r[1], r[2]) != (event_type, category, 4096):
            problems.append(f"{severity}: type {r[0]} category {r[1]} id {r[2]}, "
                            f"expected {event_type} {category} 4096")
        if not r[3].rstrip().endswith(f"{marker} {severity.lower()} record"):
            problems.append(f"{severity}: text cut or changed: {r[3]!r}")
    for p in problems:
        print("eventlog-check:", p)
    sys.exit(1 if problems or not mine else 0)


if __name__ == "__main__":
    main()
