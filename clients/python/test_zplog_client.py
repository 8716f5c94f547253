"""Tests of zplog_client against a real log service.

The service is a logmgrd started around the tests in a temporary directory:
the program named by $LOGMGRD, else logmgrd on PATH. To test against a
service that already runs instead, set ZPLOGPORT and LOGMGR_LOG_FILE (the
path of its log file) and leave LOGMGRD unset.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zplog_client  # noqa: E402
from zplog_client import ZplogClient, ZplogError, zplog  # noqa: E402

DEADLINE_SECONDS = 30


def wait_for(condition, deadline=DEADLINE_SECONDS):
    """Polls the condition until it holds or the deadline passes."""
    until = time.monotonic() + deadline
    while True:
        if condition():
            return True
        if time.monotonic() >= until:
            return condition()
        time.sleep(0.02)


def read_text(path):
    try:
        with open(path, "rb") as handle:
            return handle.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return ""


def message_of(line):
    """The text after "date time | source | severity | "."""
    parts = line.split(" | ", 3)
    return parts[3] if len(parts) == 4 else line


class Service:
    """A logmgrd in daemon mode, or the running service named by the environment."""

    def __init__(self):
        self.process = None
        self.workdir = None
        program = os.environ.get("LOGMGRD") or shutil.which("logmgrd")
        if program:
            self._start(program)
        elif os.environ.get("ZPLOGPORT") and os.environ.get("LOGMGR_LOG_FILE"):
            self.port = int(os.environ["ZPLOGPORT"])
            self.log_file = os.environ["LOGMGR_LOG_FILE"]
            self.port_file = None
        else:
            raise RuntimeError("no service: set LOGMGRD, put logmgrd on PATH, "
                               "or set ZPLOGPORT and LOGMGR_LOG_FILE")

    def _start(self, program):
        self.workdir = tempfile.mkdtemp(prefix="zplog-client-test-")
        self.stderr_path = os.path.join(self.workdir, "logmgrd.err")
        self.port_file = os.path.join(self.workdir, "port")
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([program, "--base-dir", self.workdir,
                                             "--port-file", self.port_file],
                                            stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=err)
        banner = re.compile(r"ZPLOGPORT=(\d+)(?s:.*)log file (\S+)")
        found = []

        def announced():
            match = banner.search(read_text(self.stderr_path))
            if match:
                found.append(match)
            return bool(match) or self.process.poll() is not None

        wait_for(announced)
        if not found:
            self.stop()
            raise RuntimeError("logmgrd did not start: " + read_text(self.stderr_path))
        self.port = int(found[0].group(1))
        self.log_file = found[0].group(2)

    def lines(self):
        return read_text(self.log_file).splitlines()

    def stop(self):
        if self.process is not None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=60)
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)


# A port file no test creates: no port is known through it.
MISSING_PORT_FILE = os.path.join(tempfile.gettempdir(), "zplog-no-such-directory", "port")
# Set when the tests run against a service started elsewhere.
SERVICE_PORT_FILE_UNKNOWN = bool(not (os.environ.get("LOGMGRD") or shutil.which("logmgrd")))


class environment:
    """Sets (or with None removes) variables for a block, then puts them back."""

    def __init__(self, **changes):
        self.changes = changes
        self.saved = {}

    def __enter__(self):
        for name, value in self.changes.items():
            self.saved[name] = os.environ.pop(name, None)
            if value is not None:
                os.environ[name] = value

    def __exit__(self, *exc_info):
        for name, value in self.saved.items():
            os.environ.pop(name, None)
            if value is not None:
                os.environ[name] = value
        return False


def unused_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def setUpModule():
    global SERVICE
    SERVICE = Service()


def tearDownModule():
    SERVICE.stop()


class ZplogClientTest(unittest.TestCase):
    def setUp(self):
        self.tag = uuid.uuid4().hex[:12]

    def wait_for_messages(self, count):
        """The lines that carry this test's tag, once `count` of them are there."""
        found = []

        def arrived():
            found[:] = [line for line in SERVICE.lines() if self.tag in line]
            return len(found) >= count

        self.assertTrue(wait_for(arrived), "only %d of %d messages arrived" % (len(found), count))
        return found

    def test_messages_arrive_in_order_with_their_levels(self):
        sent = [("debug", "DEBUG"), ("warning", "WARN"), ("ERROR", "ERROR"), ("zplog_fatal", "FATAL")]
        with ZplogClient(port=SERVICE.port) as client:
            for number, (level, _) in enumerate(sent):
                client.log("%s message %d, with a + inside" % (self.tag, number), level=level)
        lines = self.wait_for_messages(len(sent))
        for number, ((_, severity), line) in enumerate(zip(sent, lines)):
            self.assertEqual(message_of(line), "%s message %d, with a + inside" % (self.tag, number))
            self.assertEqual(line.split(" | ")[2].strip(), severity)

    def test_port_from_environment_and_one_shot_function(self):
        os.environ["ZPLOGPORT"] = str(SERVICE.port)
        try:
            zplog(self.tag + " one shot", level="info")
        finally:
            del os.environ["ZPLOGPORT"]
        self.assertEqual(message_of(self.wait_for_messages(1)[0]), self.tag + " one shot")

    def test_published_number_is_cut_to_sixteen_bits(self):
        # 65536 more than the published number names the same TCP port.
        zplog(self.tag + " wrapped", port=SERVICE.port + 65536)
        self.wait_for_messages(1)

    def test_runs_as_a_script(self):
        env = dict(os.environ, ZPLOGPORT=str(SERVICE.port))
        result = subprocess.run([sys.executable, zplog_client.__file__, "-l", "warn",
                                 self.tag, "from", "the", "script"],
                                env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        line = self.wait_for_messages(1)[0]
        self.assertEqual(message_of(line), self.tag + " from the script")

    def test_refused_messages_are_not_sent_and_the_connection_goes_on(self):
        with ZplogClient(port=SERVICE.port) as client:
            with self.assertRaises(ValueError):
                client.log(self.tag + "x" * zplog_client.MAX_BODY_LENGTH)
            with self.assertRaises(ValueError):
                client.log(self.tag + " <QUIT> in the text")
            with self.assertRaises(ValueError):
                client.log(self.tag, level="loud")
            client.log(self.tag + " after the refusals")
        lines = self.wait_for_messages(1)
        self.assertEqual([message_of(line) for line in lines], [self.tag + " after the refusals"])

    def test_unreachable_port_is_an_error(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            free_port = probe.getsockname()[1]
        with self.assertRaises(ZplogError):
            ZplogClient(port=free_port)

    def test_bad_words_and_texts_are_refused_before_connecting(self):
        # No service listens here: a refusal must not be hidden behind a
        # connection error.
        free_port = self.unused_port()
        for text, level, target in [("x", "loud", "file"), ("x", "info", "printer"),
                                    ("a <QUIT> b", "info", "file")]:
            with self.assertRaises(ValueError):
                zplog(text, level=level, target=target, port=free_port)

    def test_script_exit_status(self):
        free_port = self.unused_port()
        cases = [(["-p", str(SERVICE.port), "-l", "loud", "m"], 2, "unknown level"),
                 (["-p", str(SERVICE.port), "-t", "printer", "m"], 2, "unknown target"),
                 (["-p", "junk", "m"], 2, "'junk' is not a port number"),
                 (["m"], 2, "no port known"),
                 (["-p", str(SERVICE.port), "a <QUIT> b"], 1, "<QUIT>"),
                 (["-p", str(free_port), "m"], 1, "cannot reach the log service")]
        for args, status, expected in cases:
            env = {k: v for k, v in os.environ.items() if k != "ZPLOGPORT"}
            env["ZPLOGPORT_FILE"] = MISSING_PORT_FILE
            result = subprocess.run([sys.executable, zplog_client.__file__] + args, env=env,
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, status, result.stderr)
            self.assertIn(expected, result.stderr)

    @staticmethod
    def unused_port():
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            return probe.getsockname()[1]

    def test_no_port_known_is_an_error(self):
        with environment(ZPLOGPORT=None, ZPLOGPORT_FILE=MISSING_PORT_FILE):
            with self.assertRaises(ZplogError):
                ZplogClient()


@unittest.skipIf(SERVICE_PORT_FILE_UNKNOWN, "the running service's port file is not known")
class PortFileTest(unittest.TestCase):
    """Without ZPLOGPORT the client reads the port file named by ZPLOGPORT_FILE."""

    def setUp(self):
        self.tag = uuid.uuid4().hex[:12]
        self.dir = tempfile.mkdtemp(prefix="zplog-port-file-test-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def file_holding(self, text):
        path = os.path.join(self.dir, "port-" + uuid.uuid4().hex[:8])
        with open(path, "w") as handle:
            handle.write(text)
        return path

    def run_script(self, env_changes, *words):
        env = {k: v for k, v in os.environ.items() if k != "ZPLOGPORT"}
        env.update(env_changes)
        return subprocess.run([sys.executable, zplog_client.__file__] + list(words), env=env,
                              capture_output=True, text=True, timeout=60)

    def arrived(self, text):
        return wait_for(lambda: any(message_of(line) == text for line in SERVICE.lines()))

    def test_service_is_found_through_its_port_file(self):
        with environment(ZPLOGPORT=None, ZPLOGPORT_FILE=SERVICE.port_file):
            zplog(self.tag + " function")
            with ZplogClient() as client:
                client.log(self.tag + " client")
        result = self.run_script({"ZPLOGPORT_FILE": SERVICE.port_file}, self.tag, "script")
        self.assertEqual(result.returncode, 0, result.stderr)
        for text in ("function", "client", "script"):
            self.assertTrue(self.arrived(self.tag + " " + text), text)

    def test_zplogport_comes_before_a_stale_file(self):
        stale = self.file_holding("%d\n" % unused_port())
        with environment(ZPLOGPORT=str(SERVICE.port), ZPLOGPORT_FILE=stale):
            zplog(self.tag + " published port")
        self.assertTrue(self.arrived(self.tag + " published port"))

    def test_useless_port_files_are_explained(self):
        cases = [(self.file_holding("%d\n" % unused_port()), 1, "service not running"),
                 (self.file_holding("no number\n"), 1, "holds no port number"),
                 (os.path.join(self.dir, "missing"), 2, "no port known")]
        for path, status, expected in cases:
            with environment(ZPLOGPORT=None, ZPLOGPORT_FILE=path):
                with self.assertRaises(ZplogError) as raised:
                    ZplogClient()
            self.assertIn(expected, str(raised.exception))
            self.assertIn(path, str(raised.exception))
            result = self.run_script({"ZPLOGPORT_FILE": path}, "m")
            self.assertEqual(result.returncode, status, result.stderr)
            self.assertIn(expected, result.stderr)


if __name__ == "__main__":
    unittest.main()
