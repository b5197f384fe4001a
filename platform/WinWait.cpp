/*
 * Implements event objects as eventfd counters in a table keyed by handle, and funnels every wait
 * into CoreWait, which polls event descriptors, descriptors bound to them, and the display.
 * EventWait builds poll items with BuildItems and runs CoreWait. It then maps the first ready item
 * back to its event, and Consume records that event's bound readiness for EventDescriptorReady.
 */
#include "WinWait.h"

#include "WinBackend.h"
#include "WinInternal.h"
#include "WinMessage.h"
#include "WinSystem.h"

#include <algorithm>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace platform;
using namespace platform::win;

namespace {

// Fd is the event's own eventfd. BoundFd and BoundEvents come from EventSelectDescriptor.
// BoundReady holds what that descriptor was ready for when a wait last returned this event.
struct EventObject {
    int Fd = -1;
    bool Manual = false;
    int BoundFd = -1;
    unsigned BoundEvents = 0;
    unsigned BoundReady = 0;
};

std::unordered_map<ULONG_PTR, EventObject>& Events() {
    static std::unordered_map<ULONG_PTR, EventObject> events;
    return events;
}

EventObject* FindEvent(HANDLE h) {
    auto& e = Events();
    auto it = e.find(reinterpret_cast<ULONG_PTR>(h));
    return it == e.end() ? nullptr : &it->second;
}

// A read of a non-semaphore eventfd returns the whole count and zeroes it. The next read fails
// because the descriptor is non-blocking, which ends the loop.
void Drain(int fd) {
    std::uint64_t v;
    while (read(fd, &v, sizeof v) == sizeof v) {
    }
}

// Each event becomes one poll item for its eventfd and, when a descriptor is
// bound, a second one for that descriptor.
struct EventItems {
    std::vector<PollItem> Items;
    std::vector<int> Owner; // event index of each item
};

// One unknown handle fails the whole list. Items keep handle order, so the lowest-index ready
// event wins. For handles A (bound) and B, the items are [A's eventfd, A's descriptor, B's
// eventfd] with owners [0,0,1]; if A's descriptor and B are both ready, item 1 maps to event 0.
bool BuildItems(DWORD count, const HANDLE* handles, EventItems& out) {
    for (DWORD i = 0; i < count; ++i) {
        EventObject* e = FindEvent(handles[i]);
        if (!e) return false;
        out.Items.push_back(PollItem{e->Fd, WaitReadable, 0});
        out.Owner.push_back(static_cast<int>(i));
        if (e->BoundFd >= 0 && e->BoundEvents) {
            out.Items.push_back(PollItem{e->BoundFd, e->BoundEvents, 0});
            out.Owner.push_back(static_cast<int>(i));
        }
    }
    return true;
}

// Records the bound descriptor's readiness and resets an auto-reset event.
void Consume(DWORD count, const HANDLE* handles, const EventItems& items, int eventIndex) {
    // Every event in the wait loses its old readiness first, so EventDescriptorReady reports only
    // for the event this wait returned.
    for (DWORD i = 0; i < count; ++i) {
        if (EventObject* e = FindEvent(handles[i])) e->BoundReady = 0;
    }
    EventObject* e = FindEvent(handles[eventIndex]);
    if (!e) return;
    // The Fd comparison tells the bound descriptor's item apart from the event's own eventfd item,
    // which has the same owner.
    for (std::size_t k = 0; k < items.Items.size(); ++k)
        if (items.Owner[k] == eventIndex && items.Items[k].Fd == e->BoundFd && e->BoundFd >= 0)
            e->BoundReady = items.Items[k].Ready;
    // Only the eventfd is drained. A bound descriptor that stays ready keeps even an auto-reset
    // event signalled for the next wait.
    if (!e->Manual) Drain(e->Fd);
}

int FirstReady(const std::vector<PollItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Ready) return static_cast<int>(i);
    return -1;
}

// The one wait. Objects are checked first, then messages, then it blocks.
WaitResult CoreWait(std::vector<PollItem>& items, DWORD timeoutMs, UINT wakeMask, bool dispatch) {
    Backend& b = CurrentBackend();
    const std::uint64_t start = b.Now();
    WaitResult result;
    for (;;) {
        // A zero-time poll comes first, so a ready object is reported ahead of any queued message.
        const int immediate = items.empty() ? 0 : b.Poll(items, 0);
        if (immediate < 0) return WaitResult{WaitStatus::Failed, -1, false};
        if (immediate > 0) return WaitResult{WaitStatus::ObjectReady, FirstReady(items), false};
        if (wakeMask) {
            b.ProcessEvents();
            if (MessagesReady(wakeMask)) {
                if (!dispatch) return WaitResult{WaitStatus::MessagesReady, -1, false};
                result.Status = WaitStatus::MessagesDispatched;
                result.QuitSeen = DispatchReadyMessages();
                return result;
            }
        }
        int limit = -1;
        if (timeoutMs != INFINITE) {
            const std::uint64_t elapsed = b.Now() - start;
            if (elapsed >= timeoutMs) return WaitResult{WaitStatus::TimedOut, -1, false};
            // Remaining time, clamped to int. Example: a 1000 ms timeout with 300 ms elapsed polls
            // for at most 700 ms. INFINITE leaves -1, which means no limit.
            limit = static_cast<int>(std::min<std::uint64_t>(timeoutMs - elapsed, 0x7FFFFFFF));
        }
        if (wakeMask & QS_TIMER) {
            const int t = MillisecondsToNextTimer();
            // The nearest timer shortens the block only when timers are in the wake mask; a
            // negative t leaves the limit alone.
            if (t >= 0 && (limit < 0 || t < limit)) limit = t;
        }
        if (wakeMask) {
            PresentAll();
            b.Flush();
        }
        const int n = b.Poll(items, limit, wakeMask != 0);
        if (n < 0) return WaitResult{WaitStatus::Failed, -1, false};
        // A poll that returns 0 loops back to check messages and the remaining time again.
        if (n > 0) return WaitResult{WaitStatus::ObjectReady, FirstReady(items), false};
    }
}

DWORD EventWait(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask) {
    // More than 64 handles, or a nonzero count with no array, is rejected before any lookup.
    if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    EventItems items;
    if (!BuildItems(count, handles, items)) {
        SetLastErrorCode(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const WaitResult r = CoreWait(items.Items, milliseconds, wakeMask, false);
    switch (r.Status) {
    case WaitStatus::ObjectReady: {
        // r.Index counts poll items, and a bound event has two of them, so Owner maps the index
        // back to the handle.
        const int ev = items.Owner[static_cast<std::size_t>(r.Index)];
        Consume(count, handles, items, ev);
        return WAIT_OBJECT_0 + static_cast<DWORD>(ev);
    }
    case WaitStatus::MessagesReady:
    case WaitStatus::MessagesDispatched:
        // dispatch is false here, so the messages stay queued. With count 2, this returns 2.
        return WAIT_OBJECT_0 + count;
    case WaitStatus::TimedOut:
        return WAIT_TIMEOUT;
    default:
        return WAIT_FAILED;
    }
}

} // namespace

HANDLE CreateEventW(LPVOID, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    // Named events are refused. The counter starts at zero and initialState is applied through
    // SetEvent, so an event created signalled also holds a single count.
    if (name) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        SetLastErrorCode(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    EventObject e;
    e.Fd = fd;
    e.Manual = manualReset;
    const ULONG_PTR h = NewHandleValue();
    Events()[h] = e;
    if (initialState) SetEvent(reinterpret_cast<HANDLE>(h));
    return reinterpret_cast<HANDLE>(h);
}

BOOL SetEvent(HANDLE event) {
    EventObject* e = FindEvent(event);
    if (!e) {
        SetLastErrorCode(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Keep the counter at one: signalling twice is still one signal.
    Drain(e->Fd);
    const std::uint64_t one = 1;
    return write(e->Fd, &one, sizeof one) == sizeof one ? TRUE : FALSE;
}

BOOL ResetEvent(HANDLE event) {
    EventObject* e = FindEvent(event);
    if (!e) {
        SetLastErrorCode(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only the counter is cleared. If the bound descriptor is ready, it still wakes the next wait.
    Drain(e->Fd);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    auto& events = Events();
    auto it = events.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == events.end()) {
        SetLastErrorCode(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only the event's own eventfd is closed; a bound descriptor is not. Any handle that is not an
    // event fails here.
    close(it->second.Fd);
    events.erase(it);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // The wake mask is 0, so messages are never checked.
    return EventWait(1, &handle, milliseconds, 0);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (waitAll) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return EventWait(count, handles, milliseconds, 0);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask) {
    if (waitAll) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return EventWait(count, handles, milliseconds, wakeMask);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags) {
    // Of the flags, only MWMO_WAITALL is read, and it makes the call fail.
    return MsgWaitForMultipleObjects(count, handles, (flags & MWMO_WAITALL) ? TRUE : FALSE,
                                     milliseconds, wakeMask);
}

namespace platform {

BOOL EventSelectDescriptor(HANDLE event, int fd, unsigned events) {
    EventObject* e = FindEvent(event);
    if (!e) {
        SetLastErrorCode(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // With events 0, BoundFd is stored as -1; with a negative fd, no events are stored. Either way
    // BuildItems adds no item for this event. Bits other than the three askable ones are dropped,
    // and BoundReady is cleared so no earlier readiness is reported.
    e->BoundFd = events ? fd : -1;
    e->BoundEvents = fd >= 0 ? (events & (WaitReadable | WaitWritable | WaitPeerClosed)) : 0;
    e->BoundReady = 0;
    return TRUE;
}

unsigned EventDescriptorReady(HANDLE event) {
    EventObject* e = FindEvent(event);
    return e ? e->BoundReady : 0;
}

WaitResult WaitForDescriptors(std::span<WaitItem> items, DWORD timeoutMs, UINT wakeMask,
                              bool dispatch) {
    std::vector<PollItem> poll;
    // poll is built in the same order as items, so Ready copies back one to one and r.Index
    // indexes items directly.
    poll.reserve(items.size());
    for (const WaitItem& i : items)
        poll.push_back(PollItem{i.Fd, i.Events, 0});
    const WaitResult r = CoreWait(poll, timeoutMs, wakeMask, dispatch);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].Ready = poll[i].Ready;
    return r;
}

bool DispatchReadyMessages(int* dispatched) {
    std::vector<HWND> painted;
    int count = 0;
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Posted again so the program's own message loop still sees it. WM_QUIT is not counted
            // in dispatched.
            PostQuitMessage(static_cast<int>(msg.wParam));
            quit = true;
            break;
        }
        if (msg.message == WM_PAINT) {
            // A window that is invalid again after painting ends the pass;
            // the next pass paints it again.
            if (std::find(painted.begin(), painted.end(), msg.hwnd) != painted.end()) break;
            painted.push_back(msg.hwnd);
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++count;
    }
    if (dispatched) *dispatched = count;
    return quit;
}

} // namespace platform
