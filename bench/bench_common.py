"""Helpers shared by the benchmarks: where the binaries are, a scratch folder, PHP's built-in
server on loopback, timing, and the result lines."""

import argparse
import collections
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent
DEFAULT_BINARIES = REPOSITORY / "build" / "bin"


def parse_arguments(description, default_runs=2, sets=None):
    """--bin DIR (or VALMORA_BIN) names the folder holding valmora-update and kitforge;
    --runs N how often each timed command runs (the best run counts); with `sets` (name:
    description), --set NAME picks one of them, all by default."""
    parser = argparse.ArgumentParser(description=description)
    if sets:
        parser.add_argument("--set", choices=list(sets) + ["all"], default="all",
                            help="the file set to measure (default: all): " +
                                 "; ".join(f"{name}: {text}" for name, text in sets.items()))
    parser.add_argument("--bin", default=os.environ.get("VALMORA_BIN", str(DEFAULT_BINARIES)),
                        help="folder of valmora-update and kitforge (default: $VALMORA_BIN "
                             "or build/bin of the repository)")
    parser.add_argument("--runs", type=int, default=default_runs,
                        help="runs of each timed command; the best one counts "
                             f"(default {default_runs})")
    parser.add_argument("--keep", action="store_true",
                        help="keep the scratch folder and print its path")
    return parser.parse_args()


def binary(folder, name):
    path = Path(folder) / name
    if not os.access(path, os.X_OK):
        sys.exit(f"{path} not found: build it first (see the header of this script) "
                 "or pass --bin / VALMORA_BIN")
    return str(path)


def require_tools(*names):
    missing = [name for name in names if shutil.which(name) is None]
    if missing:
        sys.exit("missing tools: " + " ".join(missing) + " (run scripts/deps)")


class ScratchFolder:
    """A temporary folder on disk, removed at the end unless asked to keep it."""

    def __init__(self, keep=False):
        self.keep = keep
        self.path = Path(tempfile.mkdtemp(prefix="valmora-bench-"))

    def __enter__(self):
        return self.path

    def __exit__(self, *exc):
        if self.keep:
            print(f"scratch folder kept: {self.path}", file=sys.stderr)
        else:
            shutil.rmtree(self.path, ignore_errors=True)


def free_loopback_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


# One line per answered request, e.g. "[Wed Dec 16 10:00:00 2026] 127.0.0.1:40000 [200]:
# POST /area/download.php"; the "Accepted" and "Closing" lines of a connection do not count.
REQUEST_LINE = re.compile(r"\[(\d{3})\]: (\S+) (\S+)")


class PhpServer:
    """`php -S 127.0.0.1:PORT -t ROOT` with its request log written to LOG, answering
    WORKERS requests at once (PHP_CLI_SERVER_WORKERS), as a server does for a launcher that
    fetches in parallel. The server and its workers form a process group of their own, which
    is stopped as a whole: stopping only the parent leaves the workers serving."""

    WORKERS = 4

    def __init__(self, root, log, port=None):
        """`port`: the one port to serve on (a free one when None)."""
        self.root = Path(root)
        self.log = Path(log)
        self.process = None
        self.port = None
        self.fixed_port = port

    def __enter__(self):
        if self.fixed_port is not None:
            if accepts(self.fixed_port):
                sys.exit(f"127.0.0.1:{self.fixed_port} is taken (is a demo or another benchmark "
                         "running?): free it and run again")
            if self._launch(self.fixed_port):
                return self
            sys.exit(f"PHP's built-in server did not start on 127.0.0.1:{self.fixed_port}")
        # Another process may take the chosen port before PHP binds it; try a few ports.
        for _ in range(5):
            if self._launch(free_loopback_port()):
                return self
        sys.exit("PHP's built-in server did not start (is php-cli installed?)")

    def __exit__(self, *exc):
        if self.process:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.process.wait()

    def _launch(self, port):
        self.port = port
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                ["php", "-S", f"127.0.0.1:{self.port}", "-t", str(self.root)],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
                env=dict(os.environ, PHP_CLI_SERVER_WORKERS=str(self.WORKERS)),
                start_new_session=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if accepts(self.port):
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.02)
        self.__exit__()
        return False

    def url(self, area=""):
        return f"http://127.0.0.1:{self.port}/{area}"

    def log_mark(self):
        """Where the request log ends now; requests(since=mark) then counts only later ones."""
        return self.log.stat().st_size

    def requests(self, since=0):
        """(status, method, target) of every request answered after the mark `since`."""
        with open(self.log, "rb") as log:
            log.seek(since)
            text = log.read().decode(errors="replace")
        return [match.groups() for match in REQUEST_LINE.finditer(text)]


Measurement = collections.namedtuple("Measurement", "wall cpu switches")


def measured(command, expect_status=0, **options):
    """Runs the command and returns its wall time and the CPU time (user + system) of it and
    its children in seconds, and their context switches (voluntary and not); stops the
    benchmark when it ends with another status."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    finished = subprocess.run(command, **options)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if finished.returncode != expect_status:
        sys.exit(f"{command[0]} ended with status {finished.returncode} "
                 f"(expected {expect_status})")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    switches = (after.ru_nvcsw - before.ru_nvcsw) + (after.ru_nivcsw - before.ru_nivcsw)
    return Measurement(wall, cpu, switches)


def require_free_space(folder, needed_bytes, what):
    """Stops the benchmark before it fills the disk: `folder` (or its nearest existing
    parent) must have `needed_bytes` free."""
    folder = Path(folder).resolve()
    while not folder.exists():
        folder = folder.parent
    free = shutil.disk_usage(folder).free
    if free < needed_bytes:
        sys.exit(f"{what} needs {needed_bytes / 2**30:.1f} GiB free in {folder}, which has "
                 f"{free / 2**30:.1f} GiB")


def warm_page_cache(files):
    """Reads every file once, so that the timed runs do not wait for the disk."""
    for file in files:
        with open(file, "rb") as stream:
            while stream.read(1 << 20):
                pass


def times_text(times):
    return " ".join(f"{t:.2f}" for t in times)


def result_line(name, value, goal, passed):
    verdict = "PASS" if passed else "FAIL"
    print(f"{name:<44} {value:<24} goal {goal:<16} {verdict}", flush=True)


def info(text):
    print(text, file=sys.stderr, flush=True)
