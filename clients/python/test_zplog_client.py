"""Tests of zplog_client against a real log service.

The service is a logmgrd started around the tests in a temporary directory:
the program named by $LOGMGRD, else logmgrd on PATH. To test against a
service that already runs instead, set ZPLOGPORT and LOGMGR_LOG_FILE (the
path of its log file) and leave LOGMGRD unset.
"""

import logging
import logging.config
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zplog_client  # noqa: E402
from zplog_client import ZplogClient, ZplogError, ZplogHandler, zplog  # noqa: E402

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


def severity_of(line):
    return line.split(" | ")[2].strip()


class RecordingHandler(ZplogHandler):
    """A ZplogHandler that keeps what it hands to handleError instead of
    printing it."""

    def __init__(self, **kwargs):
        super().__init__(**kwargs)
        self.errors = []

    def handleError(self, record):
        self.errors.append(sys.exc_info()[1])


def tagged_logger(tag, handler):
    logger = logging.getLogger("zplog-test-" + tag)
    logger.propagate = False
    logger.setLevel(1)
    logger.addHandler(handler)
    return logger


class ZplogHandlerTest(unittest.TestCase):
    def setUp(self):
        self.tag = uuid.uuid4().hex[:12]

    def wait_for_messages(self, count, service=None):
        service = service or SERVICE
        found = []

        def arrived():
            found[:] = [line for line in service.lines() if self.tag in line]
            return len(found) >= count

        self.assertTrue(wait_for(arrived), "only %d of %d messages arrived" % (len(found), count))
        return found

    def test_levels_map_to_the_service_levels_and_between_takes_the_lower(self):
        table = [(logging.DEBUG, "DEBUG"), (logging.INFO, "INFO"), (logging.WARNING, "WARN"),
                 (logging.ERROR, "ERROR"), (logging.CRITICAL, "FATAL"), (5, "DEBUG"),
                 (15, "DEBUG"), (25, "INFO"), (35, "WARN"), (45, "ERROR"), (55, "FATAL")]
        handler = RecordingHandler(port=SERVICE.port)
        logger = tagged_logger(self.tag, handler)
        for number, (levelno, _) in enumerate(table):
            logger.log(levelno, "%s level %d", self.tag, number)
        handler.close()
        lines = self.wait_for_messages(len(table))
        self.assertEqual([message_of(line) for line in lines],
                         ["%s level %d" % (self.tag, n) for n in range(len(table))])
        self.assertEqual([severity_of(line) for line in lines], [name for _, name in table])
        self.assertEqual(handler.errors, [])

    def test_records_from_eight_threads_arrive_once_each(self):
        handler = RecordingHandler(port=SERVICE.port)
        logger = tagged_logger(self.tag, handler)
        per_thread = 250

        def produce(thread):
            for number in range(per_thread):
                logger.info("%s t%d n%d", self.tag, thread, number)

        threads = [threading.Thread(target=produce, args=(t,)) for t in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        handler.close()
        lines = self.wait_for_messages(8 * per_thread)
        expected = sorted("%s t%d n%d" % (self.tag, t, n) for t in range(8) for n in range(per_thread))
        self.assertEqual(sorted(message_of(line) for line in lines), expected)
        for thread in range(8):  # each thread's records in its own order
            own = [message_of(line) for line in lines if " t%d " % thread in line]
            self.assertEqual(own, ["%s t%d n%d" % (self.tag, thread, n) for n in range(per_thread)])
        self.assertEqual((handler.unsent, handler.errors), (0, []))

    def test_text_is_the_formatters_and_dict_config_works(self):
        logging.config.dictConfig({
            "version": 1,
            "incremental": False,
            "disable_existing_loggers": False,
            "formatters": {"named": {"format": "%(name)s says %(message)s"}},
            "handlers": {"zplog": {"class": "zplog_client.ZplogHandler", "formatter": "named",
                                   "target": "both", "port": SERVICE.port}},
            "loggers": {"configured-" + self.tag: {"handlers": ["zplog"], "level": "INFO",
                                                   "propagate": False}},
        })
        logger = logging.getLogger("configured-" + self.tag)
        handler = logger.handlers[0]
        logger.warning("%s from dictConfig", self.tag)
        handler.close()
        line = self.wait_for_messages(1)[0]
        self.assertEqual(message_of(line), "configured-%s says %s from dictConfig" % (self.tag, self.tag))
        self.assertEqual(severity_of(line), "WARN")

    def test_what_the_protocol_cannot_carry_is_cut_or_refused_never_raised(self):
        handler = RecordingHandler(port=SERVICE.port)
        logger = tagged_logger(self.tag, handler)
        huge = self.tag + " huge " + "x" * zplog_client.MAX_BODY_LENGTH
        logger.info(huge)
        logger.info("%s before <QUIT> after", self.tag)
        logger.info("%s kept\0dropped", self.tag)
        logger.info("%s last", self.tag)
        handler.close()
        lines = self.wait_for_messages(3)
        texts = [message_of(line) for line in lines]
        self.assertEqual(len(texts), 3, texts[:1])
        self.assertTrue(huge.startswith(texts[0]) and len(texts[0]) > 999_000, len(texts[0]))
        self.assertEqual(texts[1:], [self.tag + " kept", self.tag + " last"])
        self.assertEqual((handler.cut, handler.refused, handler.unsent), (1, 1, 0))
        self.assertEqual(len(handler.errors), 1)
        self.assertIn("<QUIT>", str(handler.errors[0]))

    def test_close_waits_for_the_acknowledgement_within_a_bound(self):
        with socket.socket() as silent:  # accepts, never answers
            silent.bind(("127.0.0.1", 0))
            silent.listen(1)
            handler = RecordingHandler(port=silent.getsockname()[1], close_timeout=0.5)
            logger = tagged_logger(self.tag, handler)
            logger.info("%s to a silent peer", self.tag)
            started = time.monotonic()
            handler.close()
            self.assertLess(time.monotonic() - started, 30)
        self.assertEqual(handler.errors, [])

    def test_survives_a_service_restart_and_counts_what_it_could_not_send(self):
        first = Service()
        second = None
        handler = RecordingHandler(port=first.port)
        logger = tagged_logger(self.tag, handler)
        try:
            logger.info("%s before the restart", self.tag)
            self.wait_for_messages(1, first)
            first.stop()
            # The handler still holds the connection the old service closed:
            # the next record must go over a new one, not into it.
            second = restarted_on(first.port)
            logger.info("%s after the restart", self.tag)
            self.assertEqual([message_of(l) for l in self.wait_for_messages(1, second)],
                             [self.tag + " after the restart"])
            second.stop()
            for number in range(3):
                logger.info("%s while down %d", self.tag, number)
            self.assertEqual(handler.unsent, 3)
            self.assertEqual(len(handler.errors), 3)
            self.assertTrue(all(isinstance(e, ZplogError) for e in handler.errors), handler.errors)
            second = restarted_on(first.port)
            logger.info("%s back again", self.tag)
            handler.close()
            self.assertEqual([message_of(l) for l in self.wait_for_messages(1, second)],
                             [self.tag + " back again"])
            self.assertEqual(handler.unsent, 3)
        finally:
            handler.close()
            first.stop()
            if second is not None:
                second.stop()


def restarted_on(port):
    """A new logmgrd that took the same port (another process may have taken
    it in between: then try again, a bounded number of times)."""
    for _ in range(20):
        service = Service()
        if service.port == port:
            return service
        service.stop()
    raise RuntimeError("no restarted service got port %d back" % port)


class ScriptTest(unittest.TestCase):
    def setUp(self):
        self.tag = uuid.uuid4().hex[:12]

    def run_script(self, args, input_bytes=None, env_port=True):
        env = {k: v for k, v in os.environ.items() if k != "ZPLOGPORT"}
        if env_port:
            env["ZPLOGPORT"] = str(SERVICE.port)
        return subprocess.run([sys.executable, zplog_client.__file__] + args, env=env,
                              input=input_bytes, capture_output=True, timeout=60)

    def test_reads_standard_input_and_names_a_refused_line(self):
        data = ("%s one\n%s two <QUIT>\n%s three\n" % (self.tag, self.tag, self.tag)).encode()
        result = self.run_script(["-l", "warn", "-t", "journal"], data)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"line 2: a message containing <QUIT>", result.stderr)
        found = []

        def arrived():
            found[:] = [l for l in read_text(SERVICE.log_file).splitlines() if self.tag in l]
            return len(found) >= 2

        # -t journal names the journal: nothing reaches the file.
        self.assertFalse(wait_for(arrived, deadline=1))
        result = self.run_script([], data)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertTrue(wait_for(arrived))
        self.assertEqual([message_of(l) for l in found], [self.tag + " one", self.tag + " three"])

    def test_help_names_every_option_and_the_journal_target(self):
        result = self.run_script(["--help"])
        self.assertEqual(result.returncode, 0)
        text = result.stdout.decode()
        self.assertRegex(text, r"-H HOST, --host HOST\s+host the service runs on")
        self.assertIn("journal", text)
        self.assertIn("standard input", text)

    def test_no_port_names_the_option(self):
        result = self.run_script(["m"], env_port=False)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"pass -p PORT or set ZPLOGPORT", result.stderr)
        self.assertNotIn(b"port=", result.stderr)


class PipInstallTest(unittest.TestCase):
    """pip installs the package offline, from the repository, with the
    system's setuptools (Debian's python3-setuptools, python3-venv)."""

    def test_pip_installs_the_module_and_the_command(self):
        system_python = os.environ.get("ZPLOG_SYSTEM_PYTHON", "/usr/bin/python3")
        work = tempfile.mkdtemp(prefix="zplog-pip-test-")
        try:
            source = os.path.join(work, "source")
            shutil.copytree(os.path.dirname(os.path.abspath(__file__)), source,
                            ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
            venv = os.path.join(work, "venv")
            subprocess.run([system_python, "-m", "venv", "--system-site-packages", venv],
                           check=True, timeout=300)
            install = subprocess.run([os.path.join(venv, "bin", "python"), "-m", "pip", "install",
                                      "--no-index", "--no-build-isolation", source],
                                     capture_output=True, text=True, timeout=300)
            self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
            tag = uuid.uuid4().hex[:12]
            env = {k: v for k, v in os.environ.items() if k not in ("ZPLOGPORT", "PYTHONPATH")}
            env["ZPLOGPORT"] = str(SERVICE.port)
            command = subprocess.run([os.path.join(venv, "bin", "zplog-py"), "-l", "error",
                                      tag, "from", "zplog-py"],
                                     env=env, capture_output=True, text=True, timeout=60)
            self.assertEqual(command.returncode, 0, command.stderr)
            where = subprocess.run([os.path.join(venv, "bin", "python"), "-c",
                                    "import zplog_client; print(zplog_client.__file__, "
                                    "zplog_client.ZplogHandler.__name__)"],
                                   env=env, cwd=work, capture_output=True, text=True, timeout=60)
            self.assertEqual(where.returncode, 0, where.stderr)
            self.assertTrue(where.stdout.startswith(os.path.join(venv, "lib")), where.stdout)
            found = []
            self.assertTrue(wait_for(lambda: found.extend(
                l for l in SERVICE.lines() if tag in l) or bool(found)))
            self.assertEqual(message_of(found[0]), tag + " from zplog-py")
            self.assertEqual(severity_of(found[0]), "ERROR")
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
