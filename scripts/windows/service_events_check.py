#!/usr/bin/env python3
"""Finds the logmgrd service's own Event Log entries in wine's trace.

Wine stores no Event Log records but, with WINEDEBUG=fixme+advapi,+eventlog,
traces each ReportEventW call (type, category, event id, number of strings)
and then each insertion string on a line of its own. The service's
processes inherit the trace from wine's services.exe, whose standard error
scripts/windows-test.sh sends to a file. Usage:
service_events_check.py TRACE OFFSET PORT_FILE SUBMITTED; reads the trace
from byte OFFSET on and checks for one start event (4099: port number, TCP
port, listen address, log file, PORT_FILE) followed by one stop event
(4100: the counters, SUBMITTED records submitted).
"""
import re
import sys

STARTED, STOPPED = 4099, 4100


def events(trace):
    """(type, category, event id, [strings]) for each ReportEventW call."""
    found, current, expected = [], None, 0
    for line in trace.splitlines():
        call = re.search(r"ReportEventW \(\s*[^,]*,\s*0x([0-9a-f]+),\s*0x([0-9a-f]+),"
                         r"\s*0x([0-9a-f]+),\s*[^,]*,\s*0x([0-9a-f]+)", line)
        if call:
            event_type, category, event_id, count = (int(g, 16) for g in call.groups())
            current = (event_type, category, event_id, [])
            expected = count
            found.append(current)
            continue
        text = re.search(r"(?:err|warn|trace):eventlog:ReportEventW\s+L\"(.*)\"$", line)
        if text and current is not None and len(current[3]) < expected:
            current[3].append(text.group(1).replace("\\\\", "\\"))
    return found


def main():
    with open(sys.argv[1], "rb") as handle:
        handle.seek(int(sys.argv[2]))
        trace = handle.read().decode("utf-8", "replace")
    port_file, submitted = sys.argv[3], sys.argv[4]
    mine = [e for e in events(trace) if e[2] in (STARTED, STOPPED)]
    for e in mine:
        print("type %d category %d event id %d: %s" % (e[0], e[1], e[2], " | ".join(e[3])))
    problems = []
    ids = [e[2] for e in mine]
    if ids != [STARTED, STOPPED]:
        problems.append("expected a start and then a stop event, found ids %s" % ids)
    else:
        started, stopped = mine
        strings = started[3]
        if (started[0], started[1]) != (4, 4) or len(strings) != 5:
            problems.append("start event: type %d category %d, %d strings"
                            % (started[0], started[1], len(strings)))
        elif not (strings[0].isdigit() and int(strings[0]) % 65536 == int(strings[1])
                  and strings[2].startswith("127.0.0.1") and strings[3].endswith("Zephra.log")
                  and strings[4].lower() == port_file.lower()):
            problems.append("start event strings: %s" % strings)
        if len(stopped[3]) != 1 or not stopped[3][0].startswith("submitted=%s " % submitted):
            problems.append("stop event strings: %s" % stopped[3])
    for p in problems:
        print("service-events-check:", p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
