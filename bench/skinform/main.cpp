// The skinned main window's costs: a full repaint (frame, client and every
// control), one button's repaint, start-up to a mapped window with fresh
// caches (no network), resident memory, and wake-ups while idle. Medians of
// repeated runs, in milliseconds.
// Usage: bench_skinform [repaint rounds] [path of infopanel]
// Run under xvfb-run for the X11 times; with the program's path it also
// times whole processes: exec to the main window mapped on the display.
#include "FrmApplication.h"
#include "WinHeadless.h"
#include "WinX11.h"
#include "uZuSkinButton.h"
#include "uZuSkinForm.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"
#include "unitMain.h"

#include "BenchSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using bench::Median;
using bench::StatusField;

namespace {

// Set in main when DISPLAY exists. InstallWindowSystem clears it if the X11 backend cannot be
// installed, which also turns off the process timings and changes the printed window system.
bool gX11 = false;

double Ms(bench::Clock::time_point from) {
    return bench::Seconds(from) * 1000.0;
}

// The formatted text must fit in 64 characters.
std::string LocalNow(const char* format) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Fresh weather and statistics caches beside the "executable".
void WriteFreshCaches(const std::string& dir) {
    // The weather cache carries today's date. The statistics cache starts with a UTF-8 byte-order
    // mark and carries the current local time.
    std::ofstream(dir + "/W.Json", std::ios::binary)
        << "{\"date\":\"" << LocalNow("%Y-%m-%d")
        << "\",\"city\":\"北京\",\"wea\":\"晴\",\"win\":\"北风\",\"win_speed\":\"3级\","
           "\"tem1\":12,\"tem2\":\"-3\",\"air_pm25\":\"35\"}";
    std::ofstream(dir + "/V.Json", std::ios::binary)
        << "\xEF\xBB\xBF{\"data\":{\"statistics\":{\"confirmedCount\":1,\"suspectedCount\":2,"
           "\"curedCount\":3,\"deadCount\":4}},\"updateTime\":\""
        << LocalNow("%Y-%m-%d %H:%M:%S") << "\"}";
}

// Falls back to the in-memory headless backend when there is no display or the X11 backend fails.
void InstallWindowSystem() {
    if (!gX11 || !platform::win::InstallX11Backend()) {
        gX11 = false;
        platform::headless::Install();
    }
}

// Dispatches for as long as a zero-timeout wait reports pending input, then once more. GdiFlush
// then pushes out any queued drawing before the caller stops its clock.
void Pump() {
    while (MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT) != WAIT_TIMEOUT)
        platform::DispatchReadyMessages();
    platform::DispatchReadyMessages();
    GdiFlush();
}

// Everything a cold start does up to the main window being mapped.
double StartUp(const std::string& dir) {
    // The resource singletons are freed before the clock starts, so each run rebuilds them as a
    // cold start would.
    FreeSkinResManager();
    FreeZuSkinResDM();
    const auto t0 = bench::Clock::now();
    InstallWindowSystem();
    CreateApplication();
    ZuSkinResDM();
    // AppPath points at the temporary directory that holds the fresh caches, with a trailing
    // slash.
    AppPath = String(Utf8ToString(dir + "/"));
    Application()->Initialize();
    Application()->SetMainFormOnTaskBar(true);
    Application()->CreateForm(MainFrm);
    MainFrm->ShowForm();
    // Mapping and first paint only count once the messages they queue have been dispatched.
    Pump();
    const double ms = Ms(t0);
    // A hidden window is reported, but its time is still returned.
    if (!IsWindowVisible(MainFrm->Handle())) std::fprintf(stderr, "the window is not shown\n");
    return ms;
}

void ShutDown() {
    DestroyApplication();
    FreeSkinResManager();
    FreeZuSkinResDM();
}

long ResidentKb() {
    return StatusField("self", "VmRSS");
}

// What the measured program does once settled.
struct ProgramIdle {
    long ResidentKb = 0;
    // Stays at -1 when the program's window never got mapped.
    long ContextSwitches = -1; // in 3 s of idleness
};
ProgramIdle gProgramIdle;

// Wake-ups of the message wait during `ms` of idleness.
int IdleWakeUps(DWORD ms) {
    int wakeUps = 0;
    const DWORD start = GetTickCount();
    for (DWORD elapsed = 0; elapsed < ms; elapsed = GetTickCount() - start) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT) == WAIT_TIMEOUT)
            break;
        ++wakeUps;
        platform::DispatchReadyMessages();
    }
    return wakeUps;
}

// A viewable top-level window titled "MainFrm" on the display.
bool MainWindowMapped(Display* display) {
    // Only the root's direct children are checked.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attrs{};
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attrs) && attrs.map_state == IsViewable &&
            XFetchName(display, children[i], &name) && name) {
            found = std::string(name) == "MainFrm";
        }
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

// The program copied into `dir` (beside its fresh caches and its font),
// started, and timed until its window is mapped.
double ProcessStartUp(const std::string& exe, const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(dir) / "infopanel";
    fs::copy_file(exe, copy, fs::copy_options::overwrite_existing);
    // The font is copied only if it lies beside the given program.
    const fs::path font = fs::path(exe).parent_path() / "HP-15C_Simulator_Font_2.TTF";
    if (fs::exists(font))
        fs::copy_file(font, fs::path(dir) / font.filename(), fs::copy_options::overwrite_existing);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    const auto t0 = bench::Clock::now();
    // The child replaces itself with the copy and exits with 127 if exec fails.
    const pid_t pid = fork();
    if (pid == 0) {
        execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    double ms = -1;
    // Polls every 500 µs for up to 5 s. If the window never appears, ms stays -1 and the idle
    // figures are not taken.
    while (Ms(t0) < 5000) {
        if (MainWindowMapped(display)) {
            ms = Ms(t0);
            break;
        }
        usleep(500);
    }
    if (ms >= 0) {
        // Resident memory is sampled after 1 s of settling. Context switches are the difference of
        // voluntary plus involuntary counts across a further 3 s.
        usleep(1000 * 1000);
        const std::string id = std::to_string(pid);
        const auto switches = [&] {
            return StatusField(id, "voluntary_ctxt_switches") +
                   StatusField(id, "nonvoluntary_ctxt_switches");
        };
        gProgramIdle.ResidentKb = StatusField(id, "VmRSS");
        const long before = switches();
        usleep(3000 * 1000);
        gProgramIdle.ContextSwitches = switches() - before;
    }
    // The child is terminated and reaped whether or not its window appeared.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    // Defaults to 200 rounds; a zero or unreadable argument becomes 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    gX11 = std::getenv("DISPLAY") != nullptr;
    char dirTemplate[] = "/tmp/bench_skinform.XXXXXX";
    // mkdtemp fills in the XXXXXX in place; the directory is removed at the end.
    const std::string dir = mkdtemp(dirTemplate);
    WriteFreshCaches(dir);

    std::vector<double> startUps;
    for (int i = 0; i < 11; ++i) {
        startUps.push_back(StartUp(dir));
        // The eleventh start-up is left running, because the repaint and idle measurements use its
        // window.
        if (i < 10) ShutDown();
    }
    // The window is past its start-up hiding and settled.
    IdleWakeUps(200);
    Pump();

    std::vector<double> full, button;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = bench::Clock::now();
        MainFrm->ZuSkinForm1->Repaint();
        RedrawWindow(MainFrm->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        GdiFlush();
        full.push_back(Ms(t0));
    }
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = bench::Clock::now();
        MainFrm->btnNext->Invalidate();
        MainFrm->btnNext->Update();
        GdiFlush();
        button.push_back(Ms(t0));
    }
    const long rss = ResidentKb();
    const int wakeUps = IdleWakeUps(3000);
    std::vector<double> processes;
    // The in-process application is shut down first, so the spawned programs run alone.
    if (argc > 2 && gX11) {
        ShutDown();
        for (int i = 0; i < 5; ++i)
            processes.push_back(ProcessStartUp(argv[2], dir));
    }

    std::printf("window system: %s; %d repaint rounds; start-up runs: 11\n",
                gX11 ? "X11" : "memory", rounds);
    std::printf("full repaint            median %7.3f ms   (limit 5)\n", Median(full));
    std::printf("one button repaint      median %7.3f ms   (limit 0.5)\n", Median(button));
    std::printf("start-up to mapped      median %7.1f ms   (limit 300; first %0.1f ms)\n",
                Median(startUps), startUps.front());
    if (!processes.empty()) {
        std::printf("program exec to mapped  median %7.1f ms   (limit 300; 5 processes)\n",
                    Median(processes));
        std::printf("program resident memory        %7.1f MB   (limit 40)\n",
                    gProgramIdle.ResidentKb / 1024.0);
        std::printf("program context switches in 3 s idle %d\n",
                    static_cast<int>(gProgramIdle.ContextSwitches));
    }
    std::printf("bench resident memory          %7.1f MB\n", rss / 1024.0);
    std::printf("idle wake-ups in 3 s           %7d      (limit 0)\n", wakeUps);
    // When the process timings ran, the application was already shut down above.
    if (processes.empty()) ShutDown();
    std::filesystem::remove_all(dir);
    return 0;
}
