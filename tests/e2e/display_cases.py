"""The panel on screens unlike the usual one: 16-bit colour with and without
shared memory, a colour-mapped 8-bit screen it cannot use, no display at
all, and a screen smaller than its window.

On 16 bits the picture must be the 24-bit one with each channel cut to its
top bits (5-6-5); anything else (double width, stripes, a darkened picture)
means the pixels were written in the wrong format."""

import os
import subprocess
import tempfile
import time

from harness.panel import Panel, ProgramFolder
from program_cases import close, fresh_folder, refuse_fetches

SMALL_SCREEN = (640, 480)
QUIET_DISPLAY = ":4999"  # a display number no test server uses


def client_picture(env, suffix, **display):
    """The main window's client area as the program draws it on that display."""
    with env.session(suffix, **display) as s:
        refuse_fetches(s)
        panel = Panel(s, fresh_folder(s, env))
        panel.main_window()
        picture = panel.client_area(panel.screenshot(suffix))
        close(panel)
        return picture


def quantised(picture, bits=(5, 6, 5)):
    """Each channel of each pixel cut to its top bits."""
    masks = [0xFF & ~((1 << (8 - b)) - 1) for b in bits]
    return bytes(v & masks[i % 3] for i, v in enumerate(picture.rgb))


def test_sixteen_bit_screen_shows_the_picture_in_five_six_five(env):
    full = client_picture(env, "depth24", depth=24)
    assert len(full.colours()) > 16, "the 24-bit picture is too plain to compare colours with"
    want = quantised(full)
    for shm in (True, False):
        suffix = "depth16" + ("" if shm else "-noshm")
        shown = client_picture(env, suffix, depth=16, shm=shm)
        assert (shown.width, shown.height) == (full.width, full.height), suffix
        got = quantised(shown)
        wrong = sum(1 for i in range(0, len(got), 3) if got[i : i + 3] != want[i : i + 3])
        assert wrong == 0, f"{suffix}: {wrong} of {len(got) // 3} pixels differ from the 24-bit picture in 5-6-5"


def test_eight_bit_screen_ends_at_once_with_a_clear_message(env):
    for shm in (True, False):
        with env.session("shm" if shm else "noshm", depth=8, shm=shm) as s:
            panel = Panel(s, fresh_folder(s, env))
            status = panel.exit_status(timeout=20)
            log = panel.log()
            assert status == 1, f"exit status {status}; output:\n{log}"
            want = f'display "{s.display.name}" has no TrueColor visual of 15 bits or more'
            assert want in log, log
            assert not s.display.windows(), s.display.windows()


def test_without_a_display_the_program_says_so_and_ends_within_a_second(env):
    with tempfile.TemporaryDirectory(prefix="ip-e2e-nodisplay-") as root:

        class Place:  # what ProgramFolder needs of a session
            @staticmethod
            def path(*parts):
                return os.path.join(root, *parts)

        folder = ProgramFolder(Place, env.exe)
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XAUTHORITY", "IP_WINDOW_SYSTEM")}
        cases = [
            (base, "cannot open a display: DISPLAY is not set"),
            (dict(base, DISPLAY=QUIET_DISPLAY), f'cannot open display "{QUIET_DISPLAY}"'),
        ]
        for environment, message in cases:
            started = time.monotonic()
            done = subprocess.run(
                [folder.exe], env=environment, cwd=root, stdin=subprocess.DEVNULL, capture_output=True, timeout=20
            )
            took = time.monotonic() - started
            err = done.stderr.decode("utf-8", "replace")
            assert done.returncode == 1, f"exit status {done.returncode}; stderr:\n{err}"
            assert f"infopanel: {message}" in err, err
            assert took < 1.0, f"took {took:.2f} s to give up on the display"


def test_on_a_small_screen_the_title_band_stays_on_the_screen(env):
    with env.session(size=SMALL_SCREEN) as s:
        refuse_fetches(s)
        panel = Panel(s, fresh_folder(s, env))
        window = panel.main_window()
        panel.screenshot("small-screen")
        assert window.width > SMALL_SCREEN[0], f"{window} fits the screen; the case tests nothing"
        assert window.x >= 0 and window.y >= 0, f"{window} starts off the screen"
        close(panel)
