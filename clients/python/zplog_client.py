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

Run as a script it sends its arguments as one message:
    python3 zplog_client.py -l warn disk almost full
Its exit status is 0 when the service took the message, 1 when it could not
be reached or the message was refused, 2 on bad usage.
"""

import os
import socket

__all__ = ["ZplogClient", "ZplogError", "zplog", "message_body", "MAX_BODY_LENGTH"]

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


def _main(argv):
    import argparse

    parser = argparse.ArgumentParser(description="Send one message to a logmgr service.")
    parser.add_argument("-p", "--port", help="service port (default: $ZPLOGPORT, else the "
                        "port file named by $ZPLOGPORT_FILE or the system service's)")
    parser.add_argument("-H", "--host", default="127.0.0.1")
    parser.add_argument("-l", "--level", default="info", type=_word_of(_LEVELS, "level"),
                        help="debug, info, warn, error or fatal (default: info)")
    parser.add_argument("-t", "--target", default="file", type=_word_of(_TARGETS, "target"),
                        help="file or syslog (the system journal) (default: file)")
    parser.add_argument("message", nargs="+")
    args = parser.parse_args(argv)
    try:
        _resolve_port(args.port)
    except (_NoPortKnown, ValueError) as error:
        parser.error(str(error))  # as zplog: no usable port is bad usage
    except ZplogError as error:
        parser.exit(1, "zplog_client: %s\n" % error)
    try:
        zplog(" ".join(args.message), args.level, args.target, args.port, args.host)
    except (ZplogError, ValueError) as error:
        parser.exit(1, "zplog_client: %s\n" % error)
    return 0


if __name__ == "__main__":
    import sys

    sys.exit(_main(sys.argv[1:]))
