"""One test's world: namespace, test CA, stand-in services and display.

Everything is torn down when the `with` block ends, however it ends, and the
logs are kept beside the test's screenshots for whoever reads a failure.
"""

import contextlib
import os
import shutil
import tempfile

from .display import VirtualDisplay
from .netns import NetNamespace, require_root
from .standin import StandIn
from .testca import TestCA

LOOPBACK = "127.0.0.1"


def keep_logs(root, destination):
    """Copies every log under root (services, display, program) to destination."""
    for folder, _, files in os.walk(root):
        for name in files:
            if name.endswith((".log", ".jsonl")):
                shutil.copyfile(os.path.join(folder, name), os.path.join(destination, name))


class World:
    """A private temporary folder and what runs from it, stopped in reverse
    order when the `with` block ends, however it ends; the logs are kept in
    the artefacts folder for whoever reads a failure. It gives Panel and
    ProgramFolder what they need of their surroundings."""

    def __init__(self, artefacts):
        self.artefacts = artefacts
        self.root = None
        self._stack = contextlib.ExitStack()

    def __enter__(self):
        os.makedirs(self.artefacts, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="ip-e2e-")
        self._stack.callback(shutil.rmtree, self.root, ignore_errors=True)
        self._stack.callback(keep_logs, self.root, self.artefacts)
        try:
            self.start()
        except BaseException:
            self._stack.close()
            raise
        return self

    def start(self):
        """Starts what the world holds (each stop registered with defer)."""

    def __exit__(self, *exc):
        self._stack.close()
        return False

    def defer(self, callback, *args):
        """Runs callback when the world ends, before what started earlier stops."""
        self._stack.callback(callback, *args)

    def path(self, *parts):
        """A path in the world's private temporary folder."""
        return os.path.join(self.root, *parts)

    def artefact(self, name):
        """A path in the folder kept afterwards (screenshots, logs)."""
        return os.path.join(self.artefacts, name)


class Session(World):
    def __init__(self, out_dir, case, weather_host, statistics_host, untrusted_hosts=(), **display):
        """untrusted_hosts: services whose certificate a second CA signs, one
        the namespace does not trust; display: options of the virtual display
        (size, depth, shm)."""
        super().__init__(os.path.join(out_dir, case))
        self.untrusted_hosts = tuple(untrusted_hosts)
        self.display_options = display
        self.weather_host = weather_host
        self.statistics_host = statistics_host

    def __enter__(self):
        require_root()
        shutil.rmtree(self.artefacts, ignore_errors=True)
        return super().__enter__()

    def start(self):
        self.ca = TestCA(self.path("ca"))
        hosts = {self.weather_host: LOOPBACK, self.statistics_host: LOOPBACK}
        self.namespace = NetNamespace(hosts, self.ca.cert_path).create()
        self.defer(self.namespace.destroy)
        untrusted = TestCA(self.path("untrusted-ca"), name="untrusted CA") if self.untrusted_hosts else None
        issuers = {host: untrusted for host in self.untrusted_hosts}
        self.standin = StandIn(self.namespace, self.ca, hosts, self.path("standin"), issuers=issuers)
        self.defer(self.standin.stop)
        self.standin.start()
        self.display = VirtualDisplay(self.namespace, self.path("display"), **self.display_options)
        self.defer(self.display.stop)
        self.display.start()
