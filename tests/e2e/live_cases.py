"""The panel fetching for real from the stand-in HTTPS services: what a fetch
writes into the cache files, which requests reach the services (their log),
and that every failed fetch shows its error box and leaves the caches as
they were.
"""

import datetime
import json
import time

from harness import samples
from harness.panel import Panel, ProgramFolder
from harness.standin import response, route
from program_cases import WEATHER_TARGET, W, V, box_picture, close, expect_fetches, panel_area_changed


def serve(session, weather=(), statistics=()):
    session.standin.script(
        [
            route(session.weather_host, responses=list(weather)),
            route(session.statistics_host, responses=list(statistics)),
        ]
    )


def stale_folder(session, env, name="program"):
    folder = ProgramFolder(session, env.exe, name=name)
    folder.write_weather(samples.weather(samples.yesterday()))
    folder.write_statistics(samples.statistics(), age=datetime.timedelta(hours=5))
    return folder


def test_stale_weather_is_fetched_once_gzip_and_chunked(env):
    fetched = samples.weather(samples.today(), city="上海", tem1="9", tem2="4")
    body = samples.weather_body(fetched)
    for options in ({}, {"gzip": True}, {"chunked": True}, {"gzip": True, "chunked": [7, 1, 300]}):
        with env.session() as s:
            serve(s, weather=[response(body, headers={"Content-Type": "application/json; charset=utf-8"}, **options)])
            folder = stale_folder(s, env)
            panel = Panel(s, folder)
            panel.main_window()
            assert not panel.boxes(), (options, panel.boxes())
            assert folder.read(W) == samples.weather_cache_bytes(fetched), options
            close(panel)
            expect_fetches(s, env, "weather")


def test_fresh_weather_makes_no_request(env):
    with env.session() as s:
        serve(s)
        folder = ProgramFolder(s, env.exe)
        folder.write_weather(samples.weather(samples.today()))
        panel = Panel(s, folder)
        panel.main_window()
        close(panel)
        expect_fetches(s, env)


def test_statistics_are_refetched_at_four_hours(env):
    fetched = samples.statistics(1, 2, 3, 4)
    body = json.dumps(fetched, ensure_ascii=False)
    with env.session() as s:
        serve(s, statistics=[response(body)])
        folder = ProgramFolder(s, env.exe)
        folder.write_weather(samples.weather(samples.today()))
        folder.write_statistics(samples.statistics(), age=datetime.timedelta(hours=3, minutes=59))
        young = folder.read(V)
        panel = Panel(s, folder)
        panel.main_window()
        panel.click("btnPrev")
        panel.screenshot("young")
        assert not panel.boxes(), panel.boxes()
        assert folder.read(V) == young, "a young V.Json was fetched again"
        expect_fetches(s, env)

        folder.write_statistics(samples.statistics(), age=datetime.timedelta(hours=4))
        stale = folder.read(V)
        panel.click("btnPrev")
        panel.wait(lambda: folder.read(V) != stale, 20, "V.Json rewritten")
        assert folder.read(V)[:3] == samples.UTF8_BOM
        saved = json.loads(folder.read(V)[3:].decode("utf-8"))
        assert saved["data"] == fetched["data"], saved
        assert list(saved)[-1] == "updateTime", list(saved)
        assert not panel.boxes(), panel.boxes()
        close(panel)
        expect_fetches(s, env, "statistics")


def test_redirect_is_followed(env):
    fetched = samples.weather(samples.today(), city="广州")
    with env.session() as s:
        s.standin.script(
            [
                route(s.weather_host, target=WEATHER_TARGET,
                      responses=[response("moved\n", status=302, headers={"Location": "/moved/api"})]),
                route(s.weather_host, path="/moved/api", responses=[response(samples.weather_body(fetched))]),
            ]
        )
        folder = stale_folder(s, env)
        panel = Panel(s, folder)
        panel.main_window()
        assert not panel.boxes(), panel.boxes()
        assert folder.read(W) == samples.weather_cache_bytes(fetched)
        close(panel)
        got = [r["request_line"] for r in s.standin.requests()]
        assert got == [f"GET {WEATHER_TARGET} HTTP/1.1", "GET /moved/api HTTP/1.1"], got


def failed_fetch_keeps_the_caches(session, env, label, *fetches):
    """Runs the panel on stale caches whose refresh fails: it shows a box
    (pictured), then its window, and neither cache file changes."""
    folder = stale_folder(session, env, name=label)
    before = folder.read(W), folder.read(V)
    panel = Panel(session, folder, name=label)
    box_picture(panel, label)
    panel.main_window()
    assert (folder.read(W), folder.read(V)) == before, f"{label}: a failed fetch changed a cache file"
    close(panel)
    expect_fetches(session, env, *fetches)


def test_failed_fetches_show_a_box_and_keep_the_cache(env):
    body = samples.weather_body(samples.weather(samples.today()))
    failures = {
        "status-500": response("broken\n", status=500),
        "truncated": response(body, truncate_after=20),
        "truncated-chunked": response(body, chunked=True, truncate_after=30),
    }
    for label, answer in failures.items():
        with env.session(label) as s:
            serve(s, weather=[answer])
            failed_fetch_keeps_the_caches(s, env, label, "weather")


def test_reset_mid_body_shows_a_box_and_keeps_the_cache(env):
    body = samples.weather_body(samples.weather(samples.today()))
    for label, answer in {"reset": response(body, reset_after=40),
                          "reset-gzip": response(body, gzip=True, reset_after=40)}.items():
        with env.session(label) as s:
            serve(s, weather=[answer])
            failed_fetch_keeps_the_caches(s, env, label, "weather")
            resets = [e for e in s.standin.events() if e["event"] == "reset"]
            assert len(resets) == 1, s.standin.events()


def test_certificate_of_an_untrusted_ca_shows_a_box_and_keeps_the_cache(env):
    with env.session(untrusted_hosts=[env.weather_host]) as s:
        serve(s, weather=[response(samples.weather_body(samples.weather(samples.today())))])
        # The program refuses the certificate, so no request reaches the service.
        failed_fetch_keeps_the_caches(s, env, "untrusted")
        events = [e["event"] for e in s.standin.events()]
        assert events in (["tls-failed"], ["no-request"]), events


def stalled_statistics_folder(session, env):
    serve(session, statistics=[response("{}", delay_head=150)])
    folder = ProgramFolder(session, env.exe)
    folder.write_weather(samples.weather(samples.today()))
    folder.write_statistics(samples.statistics(), age=datetime.timedelta(hours=5))
    return folder


def test_closing_during_a_stalled_fetch_exits_at_once(env):
    with env.session() as s:
        folder = stalled_statistics_folder(s, env)
        before = folder.read(V)
        panel = Panel(s, folder)
        panel.main_window()
        panel.click("btnPrev")
        assert len(s.standin.wait_requests(1, 10)) == 1, "the statistics fetch did not start"
        started = time.monotonic()
        close(panel)
        assert time.monotonic() - started < 10, "closing waited for the stalled fetch"
        assert folder.read(V) == before, "V.Json changed"


def test_stalled_service_times_out_and_the_window_stays_responsive(env):
    with env.session() as s:
        folder = stalled_statistics_folder(s, env)
        before = folder.read(V)
        panel = Panel(s, folder)
        panel.main_window()
        weather = panel.screenshot("weather")
        panel.click("btnPrev")
        assert len(s.standin.wait_requests(1, 10)) == 1, "the statistics fetch did not start"
        # While the fetch waits, the window paints and its buttons work: a
        # new weather file shows.
        folder.write_weather(samples.weather(samples.today(), city="上海", tem1="9", tem2="4"))
        panel.click("btnReset")
        changed = panel_area_changed(panel, weather)
        assert changed(panel.screenshot("weather-again", until=changed)), "the window did not respond"
        assert not panel.boxes(), panel.boxes()
        panel.wait_box(timeout=90)
        box_picture(panel, "timed-out")
        assert folder.read(V) == before, "a timed-out fetch changed V.Json"
        close(panel)
