"""The Debian package as a machine's administrator and its users meet it.

The package is made from the build tree named by $IP_BUILD_DIR (cpack),
checked (lintian, desktop-file-validate), installed with dpkg -i, and the
installed command is started by an ordinary user (nobody, with a private
home) under the session's display, with fresh caches in that user's cache
folder. It must draw both views exactly as the build's own program draws
them from the same caches, reach no service, and write nothing beside
itself. Then dpkg -r must leave nothing of it in the prefix.

Runs as root. The package is removed however the case ends, and the case
refuses to run where the package is installed already: it never replaces
or removes someone's own installation. One run at a time per machine.
"""

import contextlib
import datetime
import fcntl
import glob
import os
import pwd
import shutil
import tempfile
import time

from harness import samples
from harness.netns import require_root
from harness.panel import Panel, ProgramFolder
from harness.procs import HarnessError, run, wait_until
from program_cases import close, expect_fetches, refuse_fetches

PACKAGE = "infopanel"
PREFIX = "/usr"
PROGRAM_DIR = f"{PREFIX}/lib/infopanel"
USER = "nobody"
MACHINE_LOCK = "/run/lock/infopanel-package-test.lock"


@contextlib.contextmanager
def machine_lock(timeout=240):
    """Serialises runs of this case on one machine (two build trees may run it)."""
    with open(MACHINE_LOCK, "w") as f:
        wait_until(lambda: _try_lock(f), timeout, interval=0.5, what=f"the lock {MACHINE_LOCK}")
        yield


def _try_lock(f):
    try:
        fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False


def package_status():
    """dpkg's status words for the package; "" when dpkg has no record of it."""
    result = run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], check=False)
    return result.stdout.decode().strip() if result.returncode == 0 else ""


def dpkg(*args, timeout=120):
    """Runs dpkg, waiting while another dpkg or apt holds the database lock."""
    deadline = time.monotonic() + timeout
    while True:
        result = run(["dpkg", *args], timeout=timeout, check=False)
        text = (result.stdout + result.stderr).decode("utf-8", "replace")
        if result.returncode == 0:
            return text
        if "lock" not in text or time.monotonic() >= deadline:
            raise HarnessError(f"dpkg {' '.join(args)} failed with status {result.returncode}:\n{text}")
        time.sleep(1)


def make_package(build, out):
    """The .deb of the build tree, made afresh in out."""
    config = os.path.join(build, "CPackConfig.cmake")
    if not os.path.isfile(config):
        raise HarnessError(f"{config} is missing: IP_BUILD_DIR must name a configured build tree")
    shutil.rmtree(out, ignore_errors=True)
    run(["cpack", "-G", "DEB", "--config", config, "-B", out], timeout=180)
    debs = glob.glob(os.path.join(out, f"{PACKAGE}_*.deb"))
    assert len(debs) == 1, f"cpack made {debs}"
    return debs[0]


def lint(session, deb):
    """lintian: no errors and no warnings (informational tags may stay)."""
    result = run(["lintian", "--fail-on", "error,warning", "--display-info", deb], timeout=180, check=False)
    report = (result.stdout + result.stderr).decode("utf-8", "replace")
    with open(session.artefact("lintian.txt"), "w") as f:
        f.write(report)
    assert result.returncode == 0, f"lintian:\n{report}"


def user_home(session, user):
    """A private home folder of the user's, outside the session's root-only folder."""
    home = tempfile.mkdtemp(prefix="ip-package-home-")
    session.defer(shutil.rmtree, home, True)
    os.chown(home, user.pw_uid, user.pw_gid)
    return home


def private_folder(path, user):
    os.makedirs(path, mode=0o700, exist_ok=True)
    os.chown(path, user.pw_uid, user.pw_gid)
    os.chmod(path, 0o700)


def write_as(path, data, user):
    samples.write_file(path, data)
    os.chown(path, user.pw_uid, user.pw_gid)


def pictures(panel, reference=None):
    """The client area of both views, weather then statistics; with a
    reference, each taken once it equals the reference's (or time is up)."""
    shots = []
    for i, (view, button) in enumerate((("weather", None), ("statistics", "btnPrev"))):
        if button:
            panel.click(button)
        want = reference[i] if reference else None
        before = shots[-1] if shots else None

        def ready(shot):
            area = panel.client_area(shot)
            if want is not None:
                return area == want
            return before is None or area != before

        shots.append(panel.client_area(panel.screenshot(view, until=ready)))
        assert not panel.boxes(), f"{view}: {panel.boxes()}\n{panel.log()}"
    return shots


def leftovers(paths):
    """What dpkg -r left of the package's paths: a folder may stay only when
    another package owns it too."""
    left = []
    for path in paths:
        if not os.path.lexists(path):
            continue
        if os.path.isdir(path) and not os.path.islink(path):
            if run(["dpkg-query", "-S", path], check=False).returncode == 0:
                continue
        left.append(path)
    return left


@contextlib.contextmanager
def step(what):
    """Says how long a step took, for whoever watches the suite's time."""
    started = time.monotonic()
    yield
    print(f"{what}: {time.monotonic() - started:.1f} s", flush=True)


def test_installed_package(env):
    require_root()
    build = os.environ.get("IP_BUILD_DIR")
    if not build:
        raise HarnessError("IP_BUILD_DIR must name the build tree to package")
    user = pwd.getpwnam(USER)
    with machine_lock():
        status = package_status()
        assert "not-installed" in status or not status, (
            f"{PACKAGE} is on this machine already ({status}); the case will not replace it")
        with step("cpack"):
            deb = make_package(build, os.path.join(build, "package"))
        with env.session() as s:
            with step("lintian"):
                lint(s, deb)
            run(["desktop-file-validate", os.path.join(os.path.dirname(__file__), "..", "..",
                                                       "packaging", "infopanel.desktop")])
            refuse_fetches(s)

            # The same fresh caches for the build's program and the user's.
            weather = samples.weather_cache_bytes(samples.weather(samples.today()))
            statistics = samples.statistics_cache_bytes(samples.statistics(), datetime.datetime.now())
            folder = ProgramFolder(s, env.exe)
            folder.write(samples.WEATHER_CACHE, weather)
            folder.write(samples.STATISTICS_CACHE, statistics)
            panel = Panel(s, folder, name="build")
            panel.main_window()
            reference = pictures(panel)
            close(panel)

            home = user_home(s, user)
            cache = os.path.join(home, ".cache", "infopanel")
            private_folder(os.path.dirname(cache), user)
            private_folder(cache, user)
            write_as(os.path.join(cache, samples.WEATHER_CACHE), weather, user)
            write_as(os.path.join(cache, samples.STATISTICS_CACHE), statistics, user)

            try:
                with step("dpkg -i"):
                    dpkg("-i", deb)
                files = [p for p in dpkg("-L", PACKAGE).splitlines() if p.startswith(PREFIX + "/")]
                assert os.path.realpath(f"{PREFIX}/bin/infopanel") == f"{PROGRAM_DIR}/infopanel", files
                run(["desktop-file-validate", f"{PREFIX}/share/applications/infopanel.desktop"])
                installed = sorted(os.listdir(PROGRAM_DIR))

                # Started by name through PATH, as the desktop entry does.
                command = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
                           "--", "infopanel"]
                environment = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "USER": USER,
                               "LANG": "C.UTF-8"}
                panel = Panel(s, None, name="installed", command=command, env=environment, cwd=home)
                panel.main_window()
                shots = pictures(panel, reference)
                assert shots == reference, "the installed program draws its views unlike the build's"
                close(panel)

                assert sorted(os.listdir(PROGRAM_DIR)) == installed, "the program wrote beside itself"
                assert sorted(os.listdir(cache)) == [samples.STATISTICS_CACHE, samples.WEATHER_CACHE]
                with open(os.path.join(cache, samples.WEATHER_CACHE), "rb") as f:
                    assert f.read() == weather, "a fresh weather cache was rewritten"
                with open(os.path.join(cache, samples.STATISTICS_CACHE), "rb") as f:
                    assert f.read() == statistics, "a fresh statistics cache was rewritten"

                # Root's own runs keep their caches beside the program (its
                # folder is writable for root); they go with the package.
                for name in (samples.WEATHER_CACHE, samples.STATISTICS_CACHE):
                    samples.write_file(os.path.join(PROGRAM_DIR, name), b"{}\r\n")
                with step("dpkg -r"):
                    dpkg("-r", PACKAGE)
                assert "installed" not in package_status().split(), package_status()
                left = leftovers(files)
                assert not left, f"dpkg -r left {left}"
                assert not os.path.lexists(PROGRAM_DIR), f"dpkg -r left {os.listdir(PROGRAM_DIR)} in {PROGRAM_DIR}"
            finally:
                if package_status() and "not-installed" not in package_status():
                    dpkg("-P", PACKAGE)
            expect_fetches(s, env)
