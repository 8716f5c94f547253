"""Log to a logmgr service over TCP from Python (standard library only).

The service publishes its port in the environment variable ZPLOGPORT (for
example 99900; the TCP port is the number's low 16 bits, 34364). Without
ZPLOGPORT the client reads the port file a service run by the system writes:
the file named by ZPLOGPORT_FILE, else /run/logmgr/port (Linux) or
%ProgramData%\\logmgr\\port (Windows). Each log message is one frame: a
six-character decimal length ("%6d") followed by the body "LEVEL+TARGET+text".
On closing, the client sends "<QUIT>" and the service answers "<ACK>" once it
has taken every message sent before.

    from zplog_client import ZplogClient, zplog

    zplog("backup finished", level="info")          # one message
    with ZplogClient() as log:                      # several on one connection
        log.log("disk almost full", level="warn")
        log.log("to the journal", target="syslog")

With Python's logging, ZplogHandler sends each record as one message:

    import logging
    from zplog_client import ZplogHandler
    logging.getLogger().addHandler(ZplogHandler(target="both"))

Run as a script (installed by pip as zplog-py) it sends its arguments as one
message, or each line of standard input as one message:
    python3 zplog_client.py -l warn disk almost full
    dmesg | zplog-py -l debug
Its exit status is 0 when the service took every message, 1 when it could
not be reached or a message was refused, 2 on bad usage.
"""

import logging
import os
import select
import socket

__all__ = ["ZplogClient", "ZplogError", "ZplogHandler", "zplog", "message_body",
           "MAX_BODY_LENGTH"]

# The six-digit length field holds 999,999 at most.
MAX_BODY_LENGTH = 999_999

_LEVELS = {
    "debug": "ZPLOG_DEBUG",
    "info": "ZPLOG_INFO",
    "warn": "ZPLOG_WARN",
    "warning": "ZPLOG_WARN",
    "error": "ZPLOG_ERROR",
    "fatal": "ZPLOG_FATAL",
}
_TARGETS = {"file": "ZPLOG_FILE", "syslog": "ZPLOG_SYSLOG", "journal": "ZPLOG_SYSLOG"}


class ZplogError(Exception):
    """The service could not be reached, or did not acknowledge the goodbye."""


def _keyword(table, word, what):
    key = str(word).lower()
    if key.startswith("zplog_"):
        key = key[len("zplog_"):]
    if key not in table:
        raise ValueError("unknown %s %r (use %s)" % (what, word, ", ".join(sorted(table))))
    return table[key]


class _NoPortKnown(ZplogError):
    """Neither a port nor ZPLOGPORT nor a port file: bad usage for the script."""


def _port_file_path():
    """The port file to read: $ZPLOGPORT_FILE, else the system service's."""
    named = os.environ.get("ZPLOGPORT_FILE")
    if named:
        return named
    if os.name == "nt":
        return os.path.join(os.environ.get("ProgramData", "C:\\ProgramData"), "logmgr", "port")
    return "/run/logmgr/port"


def _port_from_file(path):
    """The number a running service wrote to its port file."""
    try:
        with open(path, "rb") as handle:
            text = handle.read(65)
    except FileNotFoundError:
        raise _NoPortKnown("no port known: pass port=, set ZPLOGPORT, or name the port file of "
                           "a running service in ZPLOGPORT_FILE (there is none at %s)" % path)
    except OSError as error:
        raise ZplogError("cannot read the port file %s: %s" % (path, error)) from error
    digits = text.strip()
    number = int(digits) if len(text) <= 64 and digits.isdigit() and len(digits) < 10 else 0
    if number < 1 or number % 65536 == 0:
        raise ZplogError("the port file %s holds no port number" % path)
    return number


def _stale_port_file(port):
    """The error for a port from a file where nothing listens."""
    return ZplogError("service not running: the port file %s names ZPLOGPORT=%d (TCP port %d), "
                      "where nothing listens; it was left behind by a service that ended"
                      % (_port_file_path(), port, port % 65536))


def _resolve_port(port):
    if port is None:
        port = os.environ.get("ZPLOGPORT")
        if not port:
            return _port_from_file(_port_file_path())
    try:
        number = int(port)
    except ValueError:
        number = 0
    if number < 1 or number % 65536 == 0:
        raise ValueError("%r is not a port number" % (port,))
    return number


def _frame(body):
    return b"%6d" % len(body) + body


def _receive_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ZplogError("the service closed the connection")
        data += chunk
    return data


def _length_field(field):
    """The six bytes read as atoi reads them."""
    text = field.decode("ascii", "replace").lstrip(" \t")
    digits = ""
    for char in text:
        if not char.isdigit():
            break
        digits += char
    return int(digits) if digits else 0


def message_body(text, level="info", target="file"):
    """The frame body LEVEL+TARGET+text; ValueError for a text that could not
    arrive intact or an unknown level or target word."""
    data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
    if b"<QUIT>" in data:
        raise ValueError("a message containing <QUIT> would end the connection")
    if b"\0" in data:
        raise ValueError("a message containing a zero byte would be cut there")
    body = ("%s+%s+" % (_keyword(_LEVELS, level, "level"),
                        _keyword(_TARGETS, target, "target"))).encode("ascii") + data
    if len(body) > MAX_BODY_LENGTH:
        raise ValueError("message of %d bytes is too long for one frame" % len(data))
    return body


class ZplogClient:
    """One connection to the service. Use as a context manager or call close()."""

    def __init__(self, port=None, host="127.0.0.1", timeout=None):
        from_file = port is None and not os.environ.get("ZPLOGPORT")
        self.port = _resolve_port(port)
        # The service cuts its published number to 16 bits the same way.
        address = (host, self.port % 65536)
        self._sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            self._sock.settimeout(timeout)
            self._sock.connect(address)
            self._sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        except OSError as error:
            self._sock.close()
            self._sock = None
            if from_file and isinstance(error, ConnectionRefusedError):
                raise _stale_port_file(self.port) from error
            raise ZplogError("cannot reach the log service at %s port %d (TCP %d): %s"
                             % (host, self.port, address[1], error)) from error

    def log(self, text, level="info", target="file"):
        """Sends one message. Refuses a text that could not arrive intact."""
        if self._sock is None:
            raise ZplogError("the connection is closed")
        self._sock.sendall(_frame(message_body(text, level, target)))

    def close(self):
        """Says goodbye and waits for the acknowledgement, then closes."""
        if self._sock is None:
            return
        sock, self._sock = self._sock, None
        try:
            sock.sendall(_frame(b"<QUIT>"))
            reply = _receive_exactly(sock, _length_field(_receive_exactly(sock, 6)))
        except OSError as error:
            raise ZplogError("goodbye failed: %s" % error) from error
        finally:
            sock.close()
        if b"<ACK>" not in reply:
            raise ZplogError("the service answered %r instead of <ACK>" % reply)

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        self.close()
        return False


def zplog(text, level="info", target="file", port=None, host="127.0.0.1"):
    """Sends one message on a connection of its own."""
    message_body(text, level, target)  # refuse before connecting at all
    with ZplogClient(port=port, host=host) as client:
        client.log(text, level=level, target=target)


# logging's levels and the service's, from the top; a level between two
# names takes the lower one.
_LOGGING_LEVELS = [
    (logging.CRITICAL, "fatal"),
    (logging.ERROR, "error"),
    (logging.WARNING, "warn"),
    (logging.INFO, "info"),
]


def level_for(levelno):
    """The service's level word for a logging level number: CRITICAL fatal,
    ERROR error, WARNING warn, INFO info, DEBUG (and anything below INFO)
    debug; a number between two takes the lower one."""
    for threshold, word in _LOGGING_LEVELS:
        if levelno >= threshold:
            return word
    return "debug"


class ZplogHandler(logging.Handler):
    """A logging handler that sends each record to the service as one message.

    target is "file" (the default), "syslog" (the journal) or "both"; port
    and host as ZplogClient takes them (the port from ZPLOGPORT when none is
    given, read when the handler connects). The text is the handler's
    formatter's output (the message alone by default).

    One connection per handler, shared by every thread that logs through
    it. When a send fails, or the service is found to have closed the
    connection (it was restarted, say), the handler connects anew once for
    that record; a record that still cannot go is counted in `unsent` and
    handed to handleError. Nothing is raised into the application.

    What the protocol cannot carry: a text longer than a frame holds is cut
    to fit (counted in `cut`), and a zero byte ends the text, as the service
    would end it; a text containing "<QUIT>" (which the service would take
    as a goodbye) is not sent, and is counted in `refused` and handed to
    handleError.

    close() says goodbye and waits at most close_timeout seconds for the
    service's "<ACK>", which comes once the service has taken every message
    sent before it. Works with logging.config.dictConfig:
    {"class": "zplog_client.ZplogHandler", "target": "syslog", "port": 99900}.
    """

    def __init__(self, level=logging.NOTSET, target="file", port=None, host="127.0.0.1",
                 timeout=5.0, close_timeout=5.0):
        super().__init__(level)
        self.targets = _handler_targets(target)
        self.port = None if port is None else _resolve_port(port)
        self.host = host
        self.timeout = timeout
        self.close_timeout = close_timeout
        self.unsent = 0
        self.refused = 0
        self.cut = 0
        self._sock = None

    def emit(self, record):
        # Handler.handle holds self.lock around emit: one record at a time.
        try:
            data = _carried_text(self.format(record))
        except Exception:  # a formatting error is the application's to see
            self.handleError(record)
            return
        room = self._room(record.levelno)
        if len(data) > room:
            # Cut on a character boundary.
            data = data[:room].decode("utf-8", "ignore").encode("utf-8")
            self.cut += 1
        if b"<QUIT>" in data:
            self.refused += 1
            self._report(record, ValueError("a message containing <QUIT> is not sent "
                                            "(the service would take it as a goodbye)"))
            return
        level = level_for(record.levelno)
        try:
            for target in self.targets:
                self._send(_frame(message_body(data, level, target)))
        except (OSError, ZplogError, ValueError) as error:
            self.unsent += 1
            self._report(record, error)

    def close(self):
        with self.lock:
            sock, self._sock = self._sock, None
            if sock is not None:
                try:
                    _say_goodbye(sock, self.close_timeout)
                except (OSError, ZplogError):
                    pass  # at close there is nobody left to tell
        super().close()

    def _room(self, levelno):
        """The most text bytes one frame carries at this level."""
        level = _keyword(_LEVELS, level_for(levelno), "level")
        return MAX_BODY_LENGTH - len(level) - len("+ZPLOG_SYSLOG+")

    def _report(self, record, error):
        # handleError reports the exception being handled; give it this one.
        try:
            raise error
        except Exception:
            self.handleError(record)

    def _send(self, frame):
        """Sends on the kept connection; connects anew once when it is gone."""
        if self._sock is not None and _peer_has_closed(self._sock):
            self._drop_connection()
        if self._sock is not None:
            try:
                self._sock.sendall(frame)
                return
            except OSError:
                self._drop_connection()
        self._sock = _connect(self.host, self.port, self.timeout)
        try:
            self._sock.sendall(frame)
        except OSError:
            self._drop_connection()
            raise

    def _drop_connection(self):
        sock, self._sock = self._sock, None
        if sock is not None:
            sock.close()


def _handler_targets(target):
    """The target words a handler sends each record to."""
    if str(target).lower() == "both":
        return ["file", "syslog"]
    _keyword(_TARGETS, target, "target")  # an unknown word is a configuration error
    return [target]


def _carried_text(text):
    """The text as the service would keep it: UTF-8, ending at a zero byte."""
    data = text.encode("utf-8", "replace") if isinstance(text, str) else bytes(text)
    return data.split(b"\0", 1)[0]


def _connect(host, port, timeout):
    number = _resolve_port(port)
    address = (host, number % 65536)
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        sock.settimeout(timeout)
        sock.connect(address)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    except OSError as error:
        sock.close()
        raise ZplogError("cannot reach the log service at %s port %d (TCP %d): %s"
                         % (host, number, address[1], error)) from error
    return sock


def _peer_has_closed(sock):
    """True when the service has closed or reset the connection. The service
    sends nothing before the goodbye, so anything readable means it is gone;
    a sender would otherwise learn it only after its next message was lost."""
    try:
        readable, _, _ = select.select([sock], [], [], 0)
        return bool(readable) and sock.recv(1, socket.MSG_PEEK) == b""
    except OSError:
        return True


def _say_goodbye(sock, timeout):
    """Sends <QUIT>, waits (bounded) for <ACK>, closes."""
    try:
        sock.settimeout(timeout)
        sock.sendall(_frame(b"<QUIT>"))
        reply = _receive_exactly(sock, _length_field(_receive_exactly(sock, 6)))
    finally:
        sock.close()
    if b"<ACK>" not in reply:
        raise ZplogError("the service answered %r instead of <ACK>" % reply)


def _word_of(table, what):
    """An argparse type: a bad word is a usage error (exit status 2)."""
    def check(word):
        try:
            _keyword(table, word, what)
        except ValueError as error:
            import argparse
            raise argparse.ArgumentTypeError(str(error)) from error
        return word
    return check


def _argument_parser():
    import argparse

    parser = argparse.ArgumentParser(
        description="Send messages to a logmgr service: the words of MESSAGE as one "
                    "message or, without MESSAGE, each line of standard input as one.",
        epilog="Exit status: 0 when the service took every message, 1 when it could not "
               "be reached or a message was refused, 2 on bad usage.")
    parser.add_argument("-p", "--port", help="service port as published in ZPLOGPORT "
                                             "(default: $ZPLOGPORT, else the port file named "
                                             "by $ZPLOGPORT_FILE or the system service's)")
    parser.add_argument("-H", "--host", default="127.0.0.1",
                        help="host the service runs on (default: 127.0.0.1)")
    parser.add_argument("-l", "--level", default="info", type=_word_of(_LEVELS, "level"),
                        help="debug, info, warn, error or fatal (default: info)")
    parser.add_argument("-t", "--target", default="file", type=_word_of(_TARGETS, "target"),
                        help="file, or syslog or journal (both name the system journal) "
                             "(default: file)")
    parser.add_argument("message", nargs="*", help="the message (default: read standard input)")
    return parser


def _check_port(parser, port):
    """No usable port is bad usage, as for zplog; said in command-line terms.
    A port file that cannot serve (unreadable, no number) fails as zplog
    does, with status 1."""
    try:
        _resolve_port(port)
    except _NoPortKnown:
        parser.error("no port known: pass -p PORT or set ZPLOGPORT (logmgrd prints it and "
                     "passes it to the command it runs), or name the port file of a running "
                     "service in ZPLOGPORT_FILE")
    except ValueError as error:
        parser.error(str(error))
    except ZplogError as error:
        parser.exit(1, "%s: %s\n" % (parser.prog, error))


def _send_lines(client, lines, level, target, prog):
    """Sends each line (bytes) as one message; a line that cannot arrive
    intact is named by its number and not sent. Returns the count of refused
    lines."""
    import sys

    refused = 0
    for number, line in enumerate(lines, 1):
        text = line[:-1] if line.endswith(b"\n") else line
        try:
            client.log(text, level=level, target=target)
        except ValueError as error:
            sys.stderr.write("%s: line %d: %s; not sent\n" % (prog, number, error))
            refused += 1
    return refused


def _main(argv, stdin=None):
    import sys

    parser = _argument_parser()
    args = parser.parse_args(argv)
    _check_port(parser, args.port)
    try:
        if args.message:
            zplog(" ".join(args.message), args.level, args.target, args.port, args.host)
            return 0
        lines = stdin if stdin is not None else sys.stdin.buffer
        with ZplogClient(port=args.port, host=args.host) as client:
            refused = _send_lines(client, lines, args.level, args.target, parser.prog)
        return 1 if refused else 0
    except (ZplogError, ValueError, OSError) as error:
        parser.exit(1, "%s: %s\n" % (parser.prog, error))


def main():
    """The zplog-py command."""
    import sys

    return _main(sys.argv[1:])


if __name__ == "__main__":
    import sys

    sys.exit(main())
