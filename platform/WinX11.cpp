/*
 * Connects the window layer to an X11 display and mirrors each top-level window onto an X window
 * of its own. CreateX11Backend opens the display, picks a TrueColor visual and checks its pixel
 * format, then builds an X11Backend. The backend creates X windows lazily on first Show, keeps
 * them in step through Moved, Restacked, Reshaped, Relayered and StyleChanged, and copies window
 * pixels into an XImage in Present, using shared memory when the server allows it. ProcessEvents
 * turns X events into queued pointer and key input and into Display* notifications. FTops and
 * FByXid map between handles and X window ids in both directions.
 */
#include "WinX11.h"

#include "TextUnicode.h"
#include "WinBackend.h"
#include "WinInternal.h"
#include "WinLayered.h"
#include "WinRect.h"
#include "WinStyles.h"
#include "WinSystem.h"
#include "WinX11Keys.h"
#include "WinX11Pixels.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

// The X headers come last: they define macros (None, Bool, Status, ...).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>

namespace platform::win {

namespace {

// Holds the code of the last X error reported. Code that needs to detect a failed request zeroes
// it, syncs, then reads it.
int gLastXError = 0;
// Returning here, instead of using the default handler, keeps the process alive on an X error;
// Xlib's default handler exits.
int RecordXError(Display*, XErrorEvent* e) {
    gLastXError = e->error_code;
    return 0;
}

// Uses CLOCK_MONOTONIC, so message times never jump when the wall clock is changed.
std::uint64_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

// One top-level window on the display.
struct XTop {
    // Xid is 0 until XCreateWindow succeeds. Argb records that the window was made with the 32-bit
    // visual, and Relayered compares it with the current need.
    Window Xid = 0;
    bool Argb = false;
    // Mapped follows MapNotify and UnmapNotify, and is also cleared when the window is withdrawn.
    // WantFocus holds a focus request until the window is mapped.
    bool Mapped = false;
    bool WantFocus = false;
    bool PassThrough = false; // the input shape is empty
    GC Gc = nullptr;
    // Image's pixel data lives either in the shared segment described by Shm, when UsesShm is set,
    // or in Memory. Width and Height are the image size, at least 1.
    XImage* Image = nullptr;
    XShmSegmentInfo Shm{};
    bool UsesShm = false;
    std::vector<char> Memory;
    int Width = 0, Height = 0;
};

class X11Backend final : public Backend {
public:
    X11Backend(Display* dpy, const XVisualInfo& visual)
        : FDpy(dpy), FVisual(visual.visual), FDepth(visual.depth) {
        // Errors are recorded instead of ending the process; see RecordXError.
        XSetErrorHandler(RecordXError);
        FScreen = DefaultScreen(dpy);
        FRoot = RootWindow(dpy, FScreen);
        // A visual other than the screen's default needs a colormap of its own.
        if (FVisual != DefaultVisual(dpy, FScreen))
            FColormap = XCreateColormap(dpy, FRoot, FVisual, AllocNone);
        // Atoms are interned once here and compared against in Handle and the property calls.
        auto atom = [&](const char* name) { return XInternAtom(dpy, name, False); };
        FWmProtocols = atom("WM_PROTOCOLS");
        FWmDelete = atom("WM_DELETE_WINDOW");
        FMoveResize = atom("_NET_WM_MOVERESIZE");
        FOpacity = atom("_NET_WM_WINDOW_OPACITY");
        FMotifHints = atom("_MOTIF_WM_HINTS");
        FNetName = atom("_NET_WM_NAME");
        FUtf8 = atom("UTF8_STRING");
        FNetState = atom("_NET_WM_STATE");
        FStateAbove = atom("_NET_WM_STATE_ABOVE");
        FStateSkipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
        FWindowType = atom("_NET_WM_WINDOW_TYPE");
        FTypeNormal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
        FTypeDialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
        FWorkArea = atom("_NET_WORKAREA");
        int major = 0, minor = 0;
        Bool pixmaps = False;
        // Asked by name first: Xlib prints a warning when a missing
        // extension's functions are called.
        int opcode = 0, event = 0, error = 0;
        // Shared memory also needs XShmQueryVersion to succeed; MakeImage may later switch it off
        // for good.
        FShm = XQueryExtension(dpy, "MIT-SHM", &opcode, &event, &error) &&
               XShmQueryVersion(dpy, &major, &minor, &pixmaps);
        int shapeEvent = 0, shapeError = 0;
        FShape = XShapeQueryExtension(dpy, &shapeEvent, &shapeError);
        XVisualInfo info;
        // The 32-bit TrueColor visual is optional; without it, no window uses per-pixel alpha (see
        // WantsArgb).
        if (XMatchVisualInfo(dpy, FScreen, 32, TrueColor, &info)) {
            FArgbVisual = info.visual;
            FArgbColormap = XCreateColormap(dpy, FRoot, FArgbVisual, AllocNone);
        }
        // Needed by SystemMove, which returns false when the window manager does not list
        // _NET_WM_MOVERESIZE.
        FMoveResizeSupported = WindowManagerSupports(FMoveResize);
    }

    ~X11Backend() override {
        // X resources are freed before XCloseDisplay, while the connection still exists.
        for (auto& [h, t] : FTops)
            DestroyX(t);
        for (auto& [id, c] : FCursors)
            XFreeCursor(FDpy, c);
        if (FArgbColormap) XFreeColormap(FDpy, FArgbColormap);
        if (FColormap) XFreeColormap(FDpy, FColormap);
        XCloseDisplay(FDpy);
    }

    // Returns 0 for a handle that has no X window.
    unsigned long XidOf(HWND hwnd) const {
        auto it = FTops.find(hwnd);
        return it == FTops.end() ? 0 : it->second.Xid;
    }

    std::uint64_t Now() override { return MonotonicMs(); }

    int Poll(std::vector<PollItem>& items, int timeoutMs, bool withDisplay) override {
        XFlush(FDpy);
        // Events Xlib has already read would never wake the poll.
        if (withDisplay && XEventsQueued(FDpy, QueuedAlready) > 0) return 0;
        std::vector<pollfd> fds;
        fds.reserve(items.size() + 1);
        for (const PollItem& i : items) {
            short e = 0;
            // The item bits map as follows: 1 is POLLIN, 2 is POLLOUT, 16 is POLLRDHUP. On return,
            // 4 reports POLLERR or POLLNVAL and 8 reports POLLHUP.
            if (i.Events & 1) e |= POLLIN;
            if (i.Events & 2) e |= POLLOUT;
            if (i.Events & 16) e |= POLLRDHUP;
            fds.push_back(pollfd{i.Fd, e, 0});
        }
        // The display connection is appended last and is not reported in items, so a wake-up
        // caused only by the display returns 0.
        if (withDisplay) fds.push_back(pollfd{ConnectionNumber(FDpy), POLLIN, 0});
        int n;
        do {
            n = ::poll(fds.data(), fds.size(), timeoutMs);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return -1;
        int ready = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const short r = fds[i].revents;
            unsigned bits = 0;
            if (r & POLLIN) bits |= 1;
            if (r & POLLOUT) bits |= 2;
            if (r & (POLLERR | POLLNVAL)) bits |= 4;
            if (r & POLLHUP) bits |= 8;
            if (r & POLLRDHUP) bits |= 16;
            items[i].Ready = bits;
            if (bits) ++ready;
        }
        return ready;
    }

    bool ProcessEvents() override {
        bool any = false;
        // XPending reads what the socket holds, so one call drains every event that has arrived.
        while (XPending(FDpy) > 0) {
            XEvent e;
            XNextEvent(FDpy, &e);
            Handle(e);
            any = true;
        }
        return any;
    }

    void Flush() override { XFlush(FDpy); }

    RECT ScreenRect() override {
        return RECT{0, 0, DisplayWidth(FDpy, FScreen), DisplayHeight(FDpy, FScreen)};
    }

    RECT WorkArea() override {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        RECT r = ScreenRect();
        // _NET_WORKAREA holds x, y, width and height for each desktop; only the first four values
        // are read. Xlib returns format-32 data as longs. Without the property, the whole screen
        // is the work area.
        if (XGetWindowProperty(FDpy, FRoot, FWorkArea, 0, 4, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 32 && count >= 4) {
            const long* v = reinterpret_cast<const long*>(data);
            r = RectOfSize(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                           static_cast<int>(v[3]));
        }
        if (data) XFree(data);
        return r;
    }

    void Show(HWND hwnd, bool visible) override {
        XTop* t = Find(hwnd);
        // The X window is created on the first show; hiding a window that has none does nothing.
        if (!t) {
            if (!visible) return;
            t = Create(hwnd, WantsArgb(hwnd));
            if (!t) return;
        }
        if (visible) {
            XMapRaised(FDpy, t->Xid);
            // A window shown below another (a layered border below its
            // form) takes its place in the model's order at once.
            Restacked(hwnd);
        } else {
            // Withdrawing also removes the window from the window manager's view. Mapped is
            // cleared at once instead of waiting for UnmapNotify.
            XWithdrawWindow(FDpy, t->Xid, FScreen);
            t->Mapped = false;
        }
    }

    void Destroyed(HWND hwnd) override {
        auto it = FTops.find(hwnd);
        if (it == FTops.end()) return;
        // Both maps are cleared, so later events for the old id find no window.
        FByXid.erase(it->second.Xid);
        DestroyX(it->second);
        FTops.erase(it);
    }

    void Moved(HWND hwnd, const RECT& r) override {
        XTop* t = Find(hwnd);
        if (!t) return;
        // Sizes are kept at least 1, since X rejects windows of zero width or height.
        const int w = std::max(1, Width(r)), h = std::max(1, Height(r));
        if (w != t->Width || h != t->Height) {
            XMoveResizeWindow(FDpy, t->Xid, r.left, r.top, static_cast<unsigned>(w),
                              static_cast<unsigned>(h));
            // A new size also needs a new image and new size hints, because the fixed-size hints
            // record t.Width and t.Height.
            MakeImage(*t, w, h);
            SizeHints(hwnd, *t);
        } else {
            XMoveWindow(FDpy, t->Xid, r.left, r.top);
        }
    }

    void Retitled(HWND hwnd) override {
        XTop* t = Find(hwnd);
        auto w = FindWindowData(hwnd);
        if (!t || !w) return;
        const std::string title = platform::Utf16ToUtf8(w->Text);
        // Both the legacy name and the UTF-8 _NET_WM_NAME are set, so older and newer window
        // managers show the same title.
        XStoreName(FDpy, t->Xid, title.c_str());
        XChangeProperty(FDpy, t->Xid, FNetName, FUtf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
    }

    void Restacked(HWND hwnd) override {
        XTop* t = Find(hwnd);
        if (!t) return;
        // The display follows the model's order: directly below the nearest
        // window above it that has an X window, or on top of all.
        const auto& tops = State().TopLevels;
        const auto at = std::find(tops.begin(), tops.end(), hwnd);
        if (at == tops.end()) return;
        // Entries before hwnd in TopLevels count as above it; the search walks from the nearest of
        // them toward the front.
        for (auto above = std::make_reverse_iterator(at); above != tops.rend(); ++above) {
            if (XTop* a = Find(*above)) {
                XWindowChanges changes{};
                changes.sibling = a->Xid;
                changes.stack_mode = Below;
                XConfigureWindow(FDpy, t->Xid, CWSibling | CWStackMode, &changes);
                return;
            }
        }
        XRaiseWindow(FDpy, t->Xid);
    }

    void Reshaped(HWND hwnd) override {
        XTop* t = Find(hwnd);
        auto w = FindWindowData(hwnd);
        if (!t || !w || !FShape) return;
        // A window the pointer passes through (layered and marked transparent,
        // or fully transparent) hands every pointer event to whatever lies
        // below, other programs' windows included, rather than taking clicks
        // that would go nowhere.
        const bool passThrough = LetsPointerThrough(*w);
        t->PassThrough = passThrough;
        std::vector<XRectangle> rects;
        // The region is in window coordinates; its values are cut to 16 bits to fit XRectangle.
        if (w->WindowRgn)
            for (const RECT& r : w->WindowRgn->Rects())
                rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                           static_cast<unsigned short>(Width(r)),
                                           static_cast<unsigned short>(Height(r))});
        for (int kind : {ShapeBounding, ShapeInput}) {
            // An input shape with no rectangles is empty, so the pointer passes through the
            // window. A mask of None resets a shape to the plain window rectangle.
            if (kind == ShapeInput && passThrough)
                XShapeCombineRectangles(FDpy, t->Xid, kind, 0, 0, nullptr, 0, ShapeSet, Unsorted);
            else if (!w->WindowRgn)
                XShapeCombineMask(FDpy, t->Xid, kind, 0, 0, 0L /* None */, ShapeSet);
            else
                XShapeCombineRectangles(FDpy, t->Xid, kind, 0, 0, rects.data(),
                                        static_cast<int>(rects.size()), ShapeSet, YXBanded);
        }
    }

    void Relayered(HWND hwnd) override {
        XTop* t = Find(hwnd);
        auto w = FindWindowData(hwnd);
        if (!t || !w) return;
        if (WantsArgb(hwnd) != t->Argb) {
            // The visual of an X window cannot change: make the window again.
            const bool mapped = t->Mapped || (w->Style & WS_VISIBLE);
            // Destroyed erases the map entry, so the old pointer is gone and t is taken from
            // Create's result.
            Destroyed(hwnd);
            t = Create(hwnd, WantsArgb(hwnd));
            if (!t) return;
            if (mapped) XMapRaised(FDpy, t->Xid);
        }
        Opacity(hwnd, *t);
        // An opacity of 0 decides where pointer input goes.
        if (LetsPointerThrough(*w) != t->PassThrough) Reshaped(hwnd);
    }

    void StyleChanged(HWND hwnd) override {
        XTop* t = Find(hwnd);
        if (!t) return;
        SizeHints(hwnd, *t);
        States(hwnd, *t);
        // Size hints and states are written again because they depend on WS_THICKFRAME,
        // WS_EX_TOPMOST and WS_EX_TOOLWINDOW.
        Reshaped(hwnd); // WS_EX_TRANSPARENT decides where input goes
    }

    void Activate(HWND hwnd) override {
        XTop* t = Find(hwnd);
        if (!t) return;
        XRaiseWindow(FDpy, t->Xid);
        // Focus can go only to a mapped window; an unmapped one keeps the request in WantFocus
        // until MapNotify arrives.
        if (t->Mapped) {
            gLastXError = 0;
            RequestFocus(*t);
        } else {
            t->WantFocus = true;
        }
    }

    void Minimize(HWND hwnd, bool minimized) override {
        XTop* t = Find(hwnd);
        if (!t) return;
        // An iconified window comes back by being mapped again, which also raises it.
        if (minimized)
            XIconifyWindow(FDpy, t->Xid, FScreen);
        else
            XMapRaised(FDpy, t->Xid);
    }

    void Present(HWND hwnd, const RECT& area) override {
        XTop* t = Find(hwnd);
        auto w = FindWindowData(hwnd);
        if (!t || !w || !t->Image) return;
        const bool layered = w->LayeredContent != nullptr;
        const auto& source = layered ? w->LayeredContent : w->Buffer;
        if (!source) return;
        const Surface s = source->View();
        // The copy is limited to what both the surface and the image cover. For example, an
        // 800x600 surface and a 640x480 image copy at most 640x480.
        const RECT r = Intersect(
            area, RectOfSize(0, 0, std::min(s.Width, t->Width), std::min(s.Height, t->Height)));
        if (Empty(r)) return;
        XImage* img = t->Image;
        // Pixels are packed row by row into the image's own layout and byte order.
        const XPixelLayout layout = LayoutOf(img, t->Argb);
        // Only a window showing its handed-over content uses the alpha byte.
        const XAlpha alpha = !t->Argb ? XAlpha::Zero : layered ? XAlpha::Source : XAlpha::Opaque;
        const int bytes = img->bits_per_pixel / 8;
        for (int y = r.top; y < r.bottom; ++y) {
            auto* to = reinterpret_cast<unsigned char*>(img->data) +
                       static_cast<std::size_t>(y) * img->bytes_per_line +
                       static_cast<std::size_t>(r.left) * bytes;
            PackPixels(s.Row32(y) + r.left, to, Width(r), layout, alpha);
        }
        if (t->UsesShm) {
            XShmPutImage(FDpy, t->Xid, t->Gc, img, r.left, r.top, r.left, r.top,
                         static_cast<unsigned>(Width(r)), static_cast<unsigned>(Height(r)), False);
            // The server reads the segment later; the next change must wait for it.
            XSync(FDpy, False);
        } else {
            XPutImage(FDpy, t->Xid, t->Gc, img, r.left, r.top, r.left, r.top,
                      static_cast<unsigned>(Width(r)), static_cast<unsigned>(Height(r)));
        }
    }

    void SetCursorShape(int id) override {
        const Cursor c = CursorFor(id);
        // Every X window gets the same cursor; id 0 gives None, which makes a window use its
        // parent's cursor.
        for (auto& [h, t] : FTops)
            XDefineCursor(FDpy, t.Xid, c);
    }

    void GrabPointer(HWND topLevel) override {
        XTop* t = Find(topLevel);
        // A grab on a window that is not viewable fails, so unmapped windows are skipped.
        if (!t || !t->Mapped) return;
        XGrabPointer(FDpy, t->Xid, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, 0L, 0L, CurrentTime);
    }

    void UngrabPointer() override { XUngrabPointer(FDpy, CurrentTime); }

    bool SystemMove(HWND hwnd, POINT screen) override {
        XTop* t = Find(hwnd);
        if (!t || !FMoveResizeSupported) return false;
        // The window manager must be able to grab the pointer itself, so any grab held here is
        // released first.
        XUngrabPointer(FDpy, CurrentTime);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = t->Xid;
        e.xclient.message_type = FMoveResize;
        e.xclient.format = 32;
        e.xclient.data.l[0] = screen.x;
        e.xclient.data.l[1] = screen.y;
        e.xclient.data.l[2] = 8; // _NET_WM_MOVERESIZE_MOVE
        e.xclient.data.l[3] = 1; // left button
        e.xclient.data.l[4] = 1; // normal application
        XSendEvent(FDpy, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(FDpy);
        return true;
    }

    bool ButtonDown(int button) override {
        Window root, child;
        int rx, ry, wx, wy;
        unsigned mask = 0;
        XQueryPointer(FDpy, FRoot, &root, &child, &rx, &ry, &wx, &wy, &mask);
        // button 1 maps to Button3Mask, 2 to Button2Mask, and any other value to Button1Mask.
        const unsigned bit = button == 1 ? Button3Mask : button == 2 ? Button2Mask : Button1Mask;
        return mask & bit;
    }

    void Beep() override { XBell(FDpy, 0); }

private:
    XTop* Find(HWND hwnd) {
        auto it = FTops.find(hwnd);
        return it == FTops.end() ? nullptr : &it->second;
    }

    void RequestFocus(XTop& t) {
        // The serial of this request lets Handle ignore focus events that the server produced
        // before it.
        FFocusSerial = NextRequest(FDpy);
        XSetInputFocus(FDpy, t.Xid, RevertToParent, CurrentTime);
    }

    HWND HwndOf(Window xid) const {
        auto it = FByXid.find(xid);
        return it == FByXid.end() ? nullptr : it->second;
    }

    // Only windows with layered content get the 32-bit visual, and only when the server offers
    // one.
    bool WantsArgb(HWND hwnd) const {
        auto w = FindWindowData(hwnd);
        return w && FArgbVisual && w->LayeredContent != nullptr;
    }

    static XPixelLayout LayoutOf(const XImage* img, bool argb) {
        XPixelLayout l;
        l.BitsPerPixel = img->bits_per_pixel;
        l.MsbFirst = img->byte_order == MSBFirst;
        l.RedMask = static_cast<std::uint32_t>(img->red_mask);
        l.GreenMask = static_cast<std::uint32_t>(img->green_mask);
        l.BlueMask = static_cast<std::uint32_t>(img->blue_mask);
        // At depth 32 the bits outside the colour masks carry alpha. For example, masks 0xFF0000,
        // 0xFF00 and 0xFF leave 0xFF000000.
        if (argb && img->depth == 32) l.AlphaMask = ~(l.RedMask | l.GreenMask | l.BlueMask);
        return l;
    }

    bool WindowManagerSupports(Atom feature) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        const Atom supported = XInternAtom(FDpy, "_NET_SUPPORTED", False);
        const Atom check = XInternAtom(FDpy, "_NET_SUPPORTING_WM_CHECK", False);
        // A window manager that is running names its check window on the root.
        if (XGetWindowProperty(FDpy, FRoot, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                               &after, &data) != Success ||
            !data || count == 0) {
            if (data) XFree(data);
            return false;
        }
        XFree(data);
        data = nullptr;
        // Up to 4096 atoms of _NET_SUPPORTED are read and searched for the feature.
        if (XGetWindowProperty(FDpy, FRoot, supported, 0, 4096, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count && !found; ++i)
                found = atoms[i] == feature;
        }
        if (data) XFree(data);
        return found;
    }

    XTop* Create(HWND hwnd, bool argb) {
        auto w = FindWindowData(hwnd);
        if (!w) return nullptr;
        XTop t;
        t.Argb = argb;
        XSetWindowAttributes a{};
        // A background of None keeps the server from clearing exposed areas before Present paints
        // them. An explicit border pixel and a colormap let a window use a visual other than its
        // parent's.
        a.background_pixmap = 0L;
        a.border_pixel = 0;
        // NorthWestGravity keeps the existing contents at the top left when the window is resized.
        a.bit_gravity = NorthWestGravity;
        a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                       PointerMotionMask | EnterWindowMask | LeaveWindowMask | KeyPressMask |
                       KeyReleaseMask | FocusChangeMask;
        unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask;
        Visual* visual = FVisual;
        int depth = FDepth;
        if (FColormap) {
            a.colormap = FColormap;
            mask |= CWColormap;
        }
        if (argb) {
            visual = FArgbVisual;
            depth = 32;
            a.colormap = FArgbColormap;
            mask |= CWColormap;
        }
        t.Width = std::max(1, Width(w->Rect));
        t.Height = std::max(1, Height(w->Rect));
        t.Xid =
            XCreateWindow(FDpy, FRoot, w->Rect.left, w->Rect.top, static_cast<unsigned>(t.Width),
                          static_cast<unsigned>(t.Height), 0, depth, InputOutput, visual, mask, &a);
        if (!t.Xid) return nullptr;
        XSetWMProtocols(FDpy, t.Xid, &FWmDelete, 1);
        // No decorations: the program draws its own frame.
        const long motif[5] = {2 /* decorations */, 0, 0, 0, 0};
        XChangeProperty(FDpy, t.Xid, FMotifHints, FMotifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
        XClassHint cls;
        char name[] = "infopanel";
        cls.res_name = name;
        cls.res_class = name;
        XSetClassHint(FDpy, t.Xid, &cls);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(FDpy, t.Xid, &hints);
        // Owned windows are marked as dialogs, and are made transient for the owner only when the
        // owner has an X window.
        const Atom type = w->Owner ? FTypeDialog : FTypeNormal;
        XChangeProperty(FDpy, t.Xid, FWindowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&type), 1);
        if (XTop* owner = Find(w->Owner)) XSetTransientForHint(FDpy, t.Xid, owner->Xid);
        t.Gc = XCreateGC(FDpy, t.Xid, 0, nullptr);
        // The entry is stored before the setup calls below, because they look the window up
        // through Find; stored refers to the copy in the map, not to the local t.
        FTops[hwnd] = t;
        FByXid[t.Xid] = hwnd;
        XTop& stored = FTops[hwnd];
        MakeImage(stored, stored.Width, stored.Height);
        SizeHints(hwnd, stored);
        States(hwnd, stored);
        Retitled(hwnd);
        Reshaped(hwnd);
        Opacity(hwnd, stored);
        if (State().Cursor)
            XDefineCursor(FDpy, stored.Xid, CursorFor(CursorShapeId(State().Cursor)));
        return &stored;
    }

    void DestroyX(XTop& t) {
        FreeImage(t);
        if (t.Gc) XFreeGC(FDpy, t.Gc);
        if (t.Xid) XDestroyWindow(FDpy, t.Xid);
        // Resetting t to empty makes a second DestroyX do nothing.
        t = XTop{};
    }

    void FreeImage(XTop& t) {
        if (!t.Image) return;
        if (t.UsesShm) {
            // The server detaches before shmdt removes the local mapping, which is why the XSync
            // sits between the two.
            XShmDetach(FDpy, &t.Shm);
            XSync(FDpy, False);
            shmdt(t.Shm.shmaddr);
        }
        // Both backings are owned here, so XDestroyImage must not free the data itself.
        t.Image->data = nullptr; // the memory is ours, not Xlib's
        XDestroyImage(t.Image);
        t.Image = nullptr;
        t.UsesShm = false;
        t.Memory.clear();
    }

    void MakeImage(XTop& t, int w, int h) {
        FreeImage(t);
        t.Width = w;
        t.Height = h;
        Visual* visual = t.Argb ? FArgbVisual : FVisual;
        const int depth = t.Argb ? 32 : FDepth;
        if (FShm) {
            XImage* img =
                XShmCreateImage(FDpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                &t.Shm, static_cast<unsigned>(w), static_cast<unsigned>(h));
            if (img) {
                // The segment is sized from Xlib's row stride: bytes_per_line times h.
                t.Shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(img->bytes_per_line) * h,
                                     IPC_CREAT | 0600);
                if (t.Shm.shmid >= 0) {
                    t.Shm.shmaddr = img->data = static_cast<char*>(shmat(t.Shm.shmid, nullptr, 0));
                    t.Shm.readOnly = False;
                    // XShmAttach can fail only asynchronously, so the error code is cleared here
                    // and checked after the XSync.
                    gLastXError = 0;
                    const bool attached =
                        t.Shm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(FDpy, &t.Shm);
                    XSync(FDpy, False);
                    shmctl(t.Shm.shmid, IPC_RMID, nullptr); // freed once both sides detach
                    if (attached && gLastXError == 0) {
                        t.Image = img;
                        t.UsesShm = true;
                        return;
                    }
                    if (t.Shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(t.Shm.shmaddr);
                }
                img->data = nullptr;
                XDestroyImage(img);
            }
            // A remote display cannot share memory: use plain requests from now on.
            FShm = false;
        }
        // bytes_per_line of 0 lets Xlib compute the stride, with rows padded to 32 bits; Memory
        // then gets that many zeroed bytes per row.
        t.Image = XCreateImage(FDpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (!t.Image) return;
        t.Memory.assign(static_cast<std::size_t>(t.Image->bytes_per_line) * h, 0);
        t.Image->data = t.Memory.data();
    }

    void SizeHints(HWND hwnd, XTop& t) {
        auto w = FindWindowData(hwnd);
        if (!w) return;
        XSizeHints* hints = XAllocSizeHints();
        // USPosition asks the window manager to keep the given position rather than choose one.
        hints->flags = PPosition | USPosition;
        hints->x = w->Rect.left;
        hints->y = w->Rect.top;
        // Windows without a sizing frame keep their size.
        if (!(w->Style & WS_THICKFRAME)) {
            // Equal minimum and maximum sizes stop the window manager from resizing the window.
            hints->flags |= PMinSize | PMaxSize;
            hints->min_width = hints->max_width = t.Width;
            hints->min_height = hints->max_height = t.Height;
        }
        XSetWMNormalHints(FDpy, t.Xid, hints);
        XFree(hints);
    }

    void States(HWND hwnd, XTop& t) {
        auto w = FindWindowData(hwnd);
        if (!w) return;
        std::vector<Atom> states;
        if (w->ExStyle & WS_EX_TOPMOST) states.push_back(FStateAbove);
        if (w->ExStyle & WS_EX_TOOLWINDOW) states.push_back(FStateSkipTaskbar);
        // The list may be empty, which clears any states set before.
        XChangeProperty(FDpy, t.Xid, FNetState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()),
                        static_cast<int>(states.size()));
    }

    void Opacity(HWND hwnd, XTop& t) {
        auto w = FindWindowData(hwnd);
        if (!w) return;
        if ((w->ExStyle & WS_EX_LAYERED) && w->LayeredAttributes && (w->LayeredFlags & LWA_ALPHA) &&
            w->LayeredAlpha < 255) {
            // The byte is repeated into all four bytes of the 32-bit property; for example, 128
            // becomes 0x80808080. Opaque windows have the property removed.
            const unsigned long value = static_cast<unsigned long>(w->LayeredAlpha) * 0x01010101UL;
            XChangeProperty(FDpy, t.Xid, FOpacity, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
        } else {
            XDeleteProperty(FDpy, t.Xid, FOpacity);
        }
    }

    Cursor CursorFor(int id) {
        // Cursors are created once for each id and kept until the backend is destroyed. Ids not
        // listed below fall back to the left pointer.
        if (id == 0) return 0L;
        auto it = FCursors.find(id);
        if (it != FCursors.end()) return it->second;
        unsigned shape = XC_left_ptr;
        switch (id) {
        case 32513:
            shape = XC_xterm;
            break;
        case 32514:
        case 32650:
            shape = XC_watch;
            break;
        case 32515:
            shape = XC_crosshair;
            break;
        case 32516:
            shape = XC_sb_up_arrow;
            break;
        case 32642:
            shape = XC_bottom_right_corner;
            break;
        case 32643:
            shape = XC_bottom_left_corner;
            break;
        case 32644:
            shape = XC_sb_h_double_arrow;
            break;
        case 32645:
            shape = XC_sb_v_double_arrow;
            break;
        case 32646:
            shape = XC_fleur;
            break;
        case 32648:
            shape = XC_X_cursor;
            break;
        case 32649:
            shape = XC_hand2;
            break;
        case 32651:
            shape = XC_question_arrow;
            break;
        default:
            break;
        }
        const Cursor c = XCreateFontCursor(FDpy, shape);
        FCursors[id] = c;
        return c;
    }

    void Handle(XEvent& e) {
        const HWND hwnd = HwndOf(e.xany.window);
        const DWORD now = static_cast<DWORD>(Now());
        switch (e.type) {
        case MotionNotify: {
            // Only the latest of a run of motions matters.
            XEvent next;
            // Later motions for the same window replace this one, so only the last position is
            // queued.
            while (XCheckTypedWindowEvent(FDpy, e.xany.window, MotionNotify, &next))
                e = next;
            QueuePointerMove(POINT{e.xmotion.x_root, e.xmotion.y_root}, now);
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            const POINT p{e.xbutton.x_root, e.xbutton.y_root};
            const unsigned b = e.xbutton.button;
            // Buttons 4 and 5 are the wheel: a press becomes a step of +120 or -120, and the
            // release is dropped.
            if (b == 4 || b == 5) {
                if (e.type == ButtonPress) QueuePointerWheel(b == 4 ? 120 : -120, p, now);
                break;
            }
            if (b < 1 || b > 3) break;
            QueuePointerMove(p, now);
            // X button 1 becomes 0, 3 becomes 1, and 2 becomes 2. The move is queued first, so the
            // button is handled at the right position.
            QueuePointerButton(b == 1 ? 0 : b == 3 ? 1 : 2, e.type == ButtonPress, p, now);
            break;
        }
        case EnterNotify:
            // Crossings caused by grabs are ignored, as is leaving into a child window.
            if (e.xcrossing.mode == NotifyNormal)
                QueuePointerMove(POINT{e.xcrossing.x_root, e.xcrossing.y_root}, now);
            break;
        case LeaveNotify:
            if (e.xcrossing.mode == NotifyNormal && e.xcrossing.detail != NotifyInferior)
                PointerLeftDisplay();
            break;
        case KeyPress:
        case KeyRelease: {
            if (e.type == KeyRelease && XEventsQueued(FDpy, QueuedAfterReading)) {
                // Auto-repeat comes as release + press at the same time: only the press counts.
                XEvent next;
                XPeekEvent(FDpy, &next);
                if (next.type == KeyPress && next.xkey.time == e.xkey.time &&
                    next.xkey.keycode == e.xkey.keycode)
                    break;
            }
            // Keys with no virtual key code are dropped; characters are looked up only on press.
            const UINT vk = VirtualKeyFromKeysym(XLookupKeysym(&e.xkey, 0));
            if (!vk) break;
            char32_t ch = 0;
            if (e.type == KeyPress) {
                char buffer[16];
                KeySym sym = 0;
                const int n = XLookupString(&e.xkey, buffer, sizeof buffer, &sym, nullptr);
                ch = CharFromKeysym(sym);
                if (n == 1 && static_cast<unsigned char>(buffer[0]) < 0x20)
                    ch = static_cast<unsigned char>(buffer[0]); // control characters
            }
            QueueKey(vk, e.type == KeyPress, ch, now);
            break;
        }
        case Expose:
            if (hwnd)
                Present(hwnd,
                        RectOfSize(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height));
            break;
        case ConfigureNotify: {
            if (!hwnd) break;
            int x = e.xconfigure.x, y = e.xconfigure.y;
            Window child;
            // Real events give the position relative to the parent, which may be a window manager
            // frame, so it is translated to root coordinates. Synthetic ones from the window
            // manager already carry root coordinates.
            if (!e.xconfigure.send_event)
                XTranslateCoordinates(FDpy, e.xconfigure.window, FRoot, 0, 0, &x, &y, &child);
            XTop* t = Find(hwnd);
            // The image follows the size the server reports before the model learns of the change.
            if (t && (e.xconfigure.width != t->Width || e.xconfigure.height != t->Height))
                MakeImage(*t, e.xconfigure.width, e.xconfigure.height);
            DisplayMovedWindow(hwnd, RectOfSize(x, y, e.xconfigure.width, e.xconfigure.height));
            break;
        }
        case MapNotify:
            if (XTop* t = Find(hwnd)) {
                t->Mapped = true;
                if (t->WantFocus) {
                    t->WantFocus = false;
                    RequestFocus(*t);
                }
            }
            break;
        case UnmapNotify:
            if (XTop* t = Find(hwnd)) t->Mapped = false;
            break;
        case FocusIn:
        case FocusOut:
            // A focus change the server made before our latest request is
            // stale: acting on it would ask for the old window again, and
            // two windows activated in quick succession would take the
            // focus from each other for ever.
            if (e.xfocus.serial < FFocusSerial) break;
            if (hwnd && (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) &&
                e.xfocus.detail != NotifyInferior && e.xfocus.detail != NotifyPointer)
                DisplayActivated(hwnd, e.type == FocusIn);
            break;
        case ClientMessage:
            // Only the WM_DELETE_WINDOW protocol is acted on; other client messages are ignored.
            if (hwnd && e.xclient.message_type == FWmProtocols &&
                static_cast<Atom>(e.xclient.data.l[0]) == FWmDelete)
                DisplayCloseRequest(hwnd);
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&e.xmapping);
            break;
        default:
            break;
        }
    }

    Display* FDpy;
    int FScreen = 0;
    Window FRoot = 0;
    // FVisual is the visual chosen by ChooseVisual. FColormap is non-zero only when that visual
    // differs from the screen default.
    Visual* FVisual = nullptr; // TrueColor, 15 bits or more
    int FDepth = 0;
    Colormap FColormap = 0;
    Visual* FArgbVisual = nullptr;
    Colormap FArgbColormap = 0;
    bool FShm = false;
    bool FShape = false;
    // FShm and FShape say whether the extensions may be used; FShm can turn false after a failed
    // attach.
    unsigned long FFocusSerial = 0; // of our latest XSetInputFocus
    bool FMoveResizeSupported = false;
    Atom FWmProtocols = 0, FWmDelete = 0, FMoveResize = 0, FOpacity = 0, FMotifHints = 0,
         FNetName = 0, FUtf8 = 0, FNetState = 0, FStateAbove = 0, FStateSkipTaskbar = 0,
         FWindowType = 0, FTypeNormal = 0, FTypeDialog = 0, FWorkArea = 0;
    std::unordered_map<HWND, XTop> FTops;
    std::unordered_map<Window, HWND> FByXid;
    std::unordered_map<int, Cursor> FCursors;
};

// The visual top-level windows use: the screen's default when it is
// TrueColor of 15 bits or more, otherwise the deepest such visual the
// screen offers. Colour-mapped screens are not supported.
bool ChooseVisual(Display* dpy, XVisualInfo& chosen) {
    const int screen = DefaultScreen(dpy);
    Visual* standard = DefaultVisual(dpy, screen);
    const int depth = DefaultDepth(dpy, screen);
    if (standard->c_class == TrueColor && depth >= 15) {
        chosen = XVisualInfo{};
        chosen.visual = standard;
        chosen.depth = depth;
        return true;
    }
    // Depths are tried from deepest to shallowest, and the first match wins.
    for (int wanted : {24, 16, 15})
        if (XMatchVisualInfo(dpy, screen, wanted, TrueColor, &chosen)) return true;
    return false;
}

// How many bits an image of `depth` uses for each pixel on this server.
int BitsPerPixelOf(Display* dpy, int depth) {
    int count = 0, bits = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count);
    for (int i = 0; formats && i < count; ++i)
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    return bits;
}

} // namespace

std::unique_ptr<Backend> CreateX11Backend(std::string* why) {
    // why is optional; when given, it receives the reason for a failure.
    auto fail = [why](std::string text) -> std::unique_ptr<Backend> {
        if (why) *why = std::move(text);
        return nullptr;
    };
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return fail("cannot open a display: DISPLAY is not set");
    // A busy server sometimes refuses a connection that a moment later it
    // accepts; a few tries tell that apart from a display that is not there.
    Display* dpy = nullptr;
    // Up to 20 tries, 25 ms apart, wait about half a second in all.
    for (int attempt = 0; attempt < 20 && !dpy; ++attempt) {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) usleep(25000);
    }
    if (!dpy) return fail("cannot open display \"" + std::string(name) + "\"");
    XVisualInfo visual;
    if (!ChooseVisual(dpy, visual)) {
        const int depth = DefaultDepth(dpy, DefaultScreen(dpy));
        XCloseDisplay(dpy);
        return fail("display \"" + std::string(name) +
                    "\" has no TrueColor visual of 15 bits or more "
                    "(its screen has depth " +
                    std::to_string(depth) + ")");
    }
    XPixelLayout layout;
    layout.BitsPerPixel = BitsPerPixelOf(dpy, visual.depth);
    layout.RedMask = static_cast<std::uint32_t>(visual.visual->red_mask);
    layout.GreenMask = static_cast<std::uint32_t>(visual.visual->green_mask);
    layout.BlueMask = static_cast<std::uint32_t>(visual.visual->blue_mask);
    // Images are packed by PackPixels, so a layout it cannot handle is refused before any window
    // exists.
    if (!PackablePixels(layout)) {
        XCloseDisplay(dpy);
        return fail("display \"" + std::string(name) + "\" uses a pixel format of " +
                    std::to_string(layout.BitsPerPixel) + " bits that is not supported");
    }
    return std::make_unique<X11Backend>(dpy, visual);
}

bool InstallX11Backend() {
    auto backend = CreateX11Backend();
    if (!backend) return false;
    // The new backend replaces the current one through ResetWindowSystem.
    ResetWindowSystem(std::move(backend));
    return true;
}

unsigned long X11WindowOf(HWND hwnd) {
    // This returns 0 when the current backend is not the X11 one or the window has no X window.
    auto* b = dynamic_cast<X11Backend*>(&CurrentBackend());
    return b ? b->XidOf(hwnd) : 0;
}

} // namespace platform::win
