"""The live demo (scripts/run --demo) on a machine without a display: the
demo program fetches both documents from the stand-in services on 127.0.0.1
and pictures both views.

The demo runs as any user on the machine's own loopback; here it runs in a
network namespace of its own, so its fixed port is free whatever else the
machine runs.
"""

import json
import os
import shutil
import sys

from harness import samples
from harness.netns import NetNamespace

LIVE_DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "live_demo.py")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def test_live_demo_fetches_both_documents_without_a_display(env):
    port = env.weather_host.rsplit(":", 1)[1]
    out = os.path.join(env.out, env.case)
    shutil.rmtree(out, ignore_errors=True)
    shot = os.path.join(out, "panel.png")
    no_display = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
    namespace = NetNamespace({}).create()
    try:
        args = [sys.executable, LIVE_DEMO, "--exe", env.exe, "--port", port, "--screenshot", shot, "--log-dir", out]
        result = namespace.run(args, timeout=90, check=False, env=no_display)
    finally:
        namespace.destroy()
    output = (result.stdout + result.stderr).decode("utf-8", "replace")
    assert result.returncode == 0, output

    with open(os.path.join(out, "requests.jsonl"), encoding="utf-8") as f:
        events = [json.loads(line) for line in f]
    got = [e["request_line"] for e in events if e["event"] == "request"]
    assert got == [f"GET {samples.WEATHER_TARGET} HTTP/1.1", f"GET {samples.STATISTICS_TARGET} HTTP/1.1"], got
    for picture in (shot, os.path.join(out, "panel-statistics.png")):
        with open(picture, "rb") as f:
            assert f.read(8) == PNG_SIGNATURE, picture
