#!/usr/bin/python3
"""The live demo: the panel fetching both documents over HTTPS from stand-in
services on 127.0.0.1, signed by a certificate authority made for the run.

usage: live_demo.py --exe PROGRAM --port N --log-dir DIR [--screenshot PNG]

PROGRAM is the demo build of the panel, whose service hosts are
127.0.0.1:N. Everything the run makes lives in a private temporary folder:
the CA and the services' certificate, the services' script, and a copy of
the program and its font with no cache files, so both documents are really
fetched. The program trusts the CA through SSL_CERT_FILE. The machine's
trust store is never changed, no root is needed, and nothing leaves
127.0.0.1.

With $DISPLAY and no --screenshot the panel shows there, and the services
stop when it exits. Otherwise it runs on a virtual display: the weather view
is pictured into PNG, the statistics view is asked for and pictured beside it
(<PNG stem>-statistics.png), and the run fails unless both documents arrived
without an error box. DIR keeps the services' request log (requests.jsonl),
the program's output and the pictures.
"""

import argparse
import json
import os
import signal
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import samples  # noqa: E402
from harness.display import VirtualDisplay  # noqa: E402
from harness.netns import HostNetwork  # noqa: E402
from harness.panel import Panel, ProgramFolder  # noqa: E402
from harness.procs import HarnessError  # noqa: E402
from harness.session import World  # noqa: E402
from harness.standin import StandIn, response, route  # noqa: E402
from harness.testca import TestCA  # noqa: E402

LOOPBACK = "127.0.0.1"
JSON_TYPE = {"Content-Type": "application/json; charset=utf-8"}


def demo_routes():
    """Today's weather (gzip in chunks, as a busy service sends it) and the
    statistics; anything else is a 404."""
    weather = samples.weather_body(samples.weather(samples.today()))
    statistics = json.dumps(samples.statistics(), ensure_ascii=False)
    return [
        route(target=samples.WEATHER_TARGET,
              responses=[response(weather, headers=JSON_TYPE, gzip=True, chunked=True)]),
        route(path=samples.STATISTICS_TARGET, responses=[response(statistics, headers=JSON_TYPE)]),
    ]  # fmt: skip


def check_port_free(port):
    with socket.socket() as probe:
        # As the services will: a port that only lingers in TIME_WAIT is free.
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind((LOOPBACK, port))
        except OSError as error:
            raise HarnessError(
                f"port {port} of {LOOPBACK} is taken ({error.strerror}); is another demo running? "
                "Configure the build with -DIP_DEMO_PORT=<a free port> to use another."
            ) from None


class DemoWorld(World):
    """The services, the program's folder and (when asked) a virtual display,
    on the machine's own network."""

    def __init__(self, port, log_dir):
        super().__init__(log_dir)
        self.namespace = HostNetwork()
        self.port = port
        self.display = None

    def __enter__(self):
        check_port_free(self.port)
        if os.path.isdir(self.artefacts):
            for name in os.listdir(self.artefacts):
                if name.endswith((".log", ".jsonl", ".png")):  # the last run's
                    os.remove(os.path.join(self.artefacts, name))
        return super().__enter__()

    def start(self):
        self.ca = TestCA(self.path("ca"), name="infopanel demo CA")
        self.standin = StandIn(self.namespace, self.ca, [LOOPBACK], self.path("standin"),
                               address=LOOPBACK, port=self.port)  # fmt: skip
        self.defer(self.standin.stop)
        self.standin.start()
        self.standin.script(demo_routes())

    def start_display(self):
        self.display = VirtualDisplay(self.namespace, self.path("display"))
        self.defer(self.display.stop)
        self.display.start()


def show_on_display(world, folder):
    print(f"demo: stand-in services on https://{LOOPBACK}:{world.port}; close the panel to stop them")
    status = subprocess.call([folder.exe], cwd=world.root)
    print(f"demo: the panel exited with status {status}; the services stop")
    return status


def picture_headless(world, folder, screenshot):
    """Both views pictured, after each one's fetch; raises on anything less."""
    world.start_display()
    panel = Panel(world, folder)
    panel.main_window()
    requests = world.standin.wait_requests(1, 20)
    if len(requests) != 1:
        raise HarnessError(f"the panel did not fetch the weather: {requests}")
    panel.wait(lambda: os.path.exists(folder.file(samples.WEATHER_CACHE)), 20, "W.Json")
    weather = panel.screenshot("weather")
    weather.save_png(screenshot)
    if panel.boxes():
        raise HarnessError(f"the panel shows a box instead of the weather: {panel.boxes()}")

    panel.click("btnPrev")
    panel.wait(lambda: os.path.exists(folder.file(samples.STATISTICS_CACHE)), 20, "V.Json")
    stem, extension = os.path.splitext(screenshot)
    statistics_shot = f"{stem}-statistics{extension}"
    changed = lambda shot: panel.client_area(shot) != panel.client_area(weather)  # noqa: E731
    panel.screenshot("statistics", until=changed).save_png(statistics_shot)
    if panel.boxes():
        raise HarnessError(f"the panel shows a box instead of the statistics: {panel.boxes()}")
    panel.click("close")
    status = panel.exit_status()
    if status != 0:
        raise HarnessError(f"the panel exited with status {status}:\n{panel.log()}")
    got = [r["request_line"] for r in world.standin.requests()]
    print(f"demo: the panel fetched {len(got)} documents over HTTPS from {LOOPBACK}:{world.port}: {got}")
    print(f"demo: no display, so the panel ran under Xvfb; screenshots: {screenshot} {statistics_shot}")
    return 0


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--screenshot")
    parser.add_argument("--log-dir", required=True)
    args = parser.parse_args()
    headless = args.screenshot or not os.environ.get("DISPLAY")
    if headless and not args.screenshot:
        parser.error("no $DISPLAY: give --screenshot PNG")
    # A terminal closed or a kill unwinds like Ctrl-C: the services stop and
    # the temporary folder goes.
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, signal.default_int_handler)
    try:
        with DemoWorld(args.port, os.path.abspath(args.log_dir)) as world:
            # Only the program started from here trusts the run's CA.
            os.environ["SSL_CERT_FILE"] = world.ca.cert_path
            folder = ProgramFolder(world, os.path.abspath(args.exe))
            if headless:
                return picture_headless(world, folder, os.path.abspath(args.screenshot))
            return show_on_display(world, folder)
    except HarnessError as error:
        print(f"demo: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("demo: stopped", file=sys.stderr)
        return 130


if __name__ == "__main__":
    sys.exit(main())
