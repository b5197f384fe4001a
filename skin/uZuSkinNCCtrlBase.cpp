#include "uZuSkinNCCtrlBase.h"

#include "uZuSkinForm.h"

#include <unordered_map>

namespace {

// Pointer polling of a non-client control.
constexpr unsigned kPollInterval = 100;

struct NCCtrlRegistry {
    std::uint32_t LastIdentity = 0;
    std::unordered_map<std::uint32_t, TZuSkinNCCtrlBase*> Live;
};

NCCtrlRegistry& Registry() {
    static NCCtrlRegistry registry;
    return registry;
}

bool gNCCursorActive = false;

bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// --- TNCCtrlPos ------------------------------------------------------------------

void TNCCtrlPos::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TNCCtrlPos*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    SetAlign(other->FAlign);
    SetXValue(other->FXValue);
    SetYValue(other->FYValue);
    FUseDefault = other->FUseDefault;
}

void TNCCtrlPos::SetXValue(int value) {
    if (FXValue == value) return;
    FXValue = value;
    Changed();
}

void TNCCtrlPos::SetYValue(int value) {
    if (FYValue == value) return;
    FYValue = value;
    Changed();
}

void TNCCtrlPos::SetAlign(TNCCtrlAlign value) {
    if (FAlign == value) return;
    FAlign = value;
    Changed();
}

void TNCCtrlPos::Changed() {
    if (!FLocked && OnChanged) OnChanged(this);
}

// --- registry and helpers ------------------------------------------------------------

TZuSkinNCCtrlBase* TZuSkinNCCtrlBase::FindByIdentity(std::uintptr_t identity) {
    const auto& live = Registry().Live;
    const auto it = live.find(static_cast<std::uint32_t>(identity));
    return it == live.end() ? nullptr : it->second;
}

std::vector<std::uint32_t>
TZuSkinNCCtrlBase::Identities(const std::vector<TZuSkinNCCtrlBase*>& controls) {
    std::vector<std::uint32_t> identities;
    identities.reserve(controls.size());
    for (const TZuSkinNCCtrlBase* control : controls)
        identities.push_back(control->FIdentity);
    return identities;
}

RECT NCHintRect(POINT pointer, SIZE text) {
    return RECT{pointer.x + 16, pointer.y + 16, pointer.x + 16 + text.cx + 8,
                pointer.y + text.cy + 18};
}

bool NCCursorActive() {
    return gNCCursorActive;
}

void SetNCCursorActive(bool value) {
    gNCCursorActive = value;
}

// --- TZuSkinNCCtrlBase -------------------------------------------------------------

TZuSkinNCCtrlBase::TZuSkinNCCtrlBase(TComponent* owner)
    : TComponent(owner), FHintWindow(std::make_unique<THintWindow>()),
      FPos(dynamic_cast<TCustomForm*>(owner)), FTimer(std::make_unique<TTimer>()),
      FForm(dynamic_cast<TCustomForm*>(owner)), FIdentity(++Registry().LastIdentity) {
    Registry().Live.emplace(FIdentity, this);
    FPos.SetWidth(25);
    FPos.SetHeight(25);
    FPos.OnChanged = [this](TPersistent*) { FOldPos = POINT{FPos.GetXValue(), FPos.GetYValue()}; };
    FTimer->SetInterval(kPollInterval);
    FTimer->SetOnTimer([this](TPersistent*) { PollMouse(); });
    if (!Designing()) PostRegistration();
}

TZuSkinNCCtrlBase::~TZuSkinNCCtrlBase() {
    Destroying();
    Registry().Live.erase(FIdentity);
    FTimer->SetEnabled(false);
    // However the control dies, its form no longer lists it.
    if (FParentObject) FParentObject->ForgetNCCtrl(this);
    if (FMouseEnter && gNCCursorActive) gNCCursorActive = false;
}

void TZuSkinNCCtrlBase::Detach() {
    FParentObject = nullptr;
    FHooked = false;
}

void TZuSkinNCCtrlBase::CarryOn(TCustomForm* window, int rightShift) {
    if (!window || window == FForm) return;
    // Moving from one carrier to the next keeps the shift made once.
    if (!FSourceForm) {
        FSourceForm = FForm;
        FCarryShift = FPos.GetAlign() == caRight ? rightShift : 0;
        ShiftSetX(-FCarryShift);
    }
    // Enter and leave follow from the next pointer check against the new window.
    FForm = window;
}

void TZuSkinNCCtrlBase::ReturnHome() {
    if (!FSourceForm) return;
    FForm = FSourceForm;
    FSourceForm = nullptr;
    ShiftSetX(FCarryShift);
    FCarryShift = 0;
}

void TZuSkinNCCtrlBase::ShiftSetX(int dx) {
    // From the set position, not the shown one: a maximized form's paint
    // shows the control a pixel off, and that pixel must not stick.
    const int x = FOldPos.x + dx;
    FPos.SetXValue(x);
    FOldPos.x = x;
}

HWND TZuSkinNCCtrlBase::FormHandle() const {
    return FForm ? FForm->HandleIfAllocated() : nullptr;
}

void TZuSkinNCCtrlBase::PostRegistration() {
    // The list lives with the form, also while a border window carries the control.
    if (TCustomForm* home = HomeForm())
        if (HWND hwnd = home->HandleIfAllocated())
            PostMessageW(hwnd, ZU_SKIN_ADDNCCTRL, FIdentity, 0);
}

bool TZuSkinNCCtrlBase::IsFormMaximized() const {
    HWND hwnd = FormHandle();
    return hwnd && IsZoomed(hwnd);
}

void TZuSkinNCCtrlBase::SetVisible(bool value) {
    if (FVisible == value) return;
    FVisible = value;
    Invalidate();
}

int TZuSkinNCCtrlBase::GetX() const {
    // Anchored to the right of the form it was made for, also when carried.
    TCustomForm* measure = FPos.Form() ? FPos.Form() : FForm;
    if (FPos.GetAlign() == caLeft || !measure) return FPos.GetXValue();
    return measure->GetWidth() - FPos.GetXValue();
}

int TZuSkinNCCtrlBase::GetY() const {
    return FPos.GetYValue();
}

RECT TZuSkinNCCtrlBase::GetClientRect() const {
    const int x = GetX() + FClientRectOffset.x, y = GetY() + FClientRectOffset.y;
    return RECT{x, y, x + GetWidth(), y + GetHeight()};
}

POINT TZuSkinNCCtrlBase::PointerInForm() const {
    POINT p{0, 0};
    GetCursorPos(&p);
    if (HWND hwnd = FormHandle()) {
        RECT window{};
        GetWindowRect(hwnd, &window);
        p.x -= window.left;
        p.y -= window.top;
    }
    return p;
}

void TZuSkinNCCtrlBase::TrackPoint(POINT P) {
    const bool inside = Inside(GetClientRect(), P);
    if (inside) DoMouseOver();
    if (inside == FMouseEnter) return;
    FMouseEnter = inside;
    if (inside)
        DoMouseEnter();
    else
        DoMouseLeave();
}

void TZuSkinNCCtrlBase::NCMouseMove(POINT) {
    if (Designing()) return;
    TrackPoint(PointerInForm());
}

void TZuSkinNCCtrlBase::PollMouse() {
    if (Designing()) return;
    if (!FHooked) PostRegistration();
    POINT screen{0, 0};
    GetCursorPos(&screen);
    if (WindowFromPoint(screen) == FormHandle()) {
        // Over the form's client area no non-client move arrives: without
        // this test a control left that way would stay hot (and its hint
        // shown) until the pointer left the window.
        if (FMouseEnter) TrackPoint(PointerInForm());
    } else if (FMouseEnter) {
        FMouseEnter = false;
        DoMouseLeave();
    }
}

void TZuSkinNCCtrlBase::DoMouseEnter() {
    if (!FVisible) return;
    Invalidate();
    if (!FHint.empty()) {
        POINT pointer{0, 0};
        GetCursorPos(&pointer);
        FHintWindow->ActivateHint(NCHintRect(pointer, FHintWindow->TextExtent(FHint)), FHint);
    }
    if (OnMouseEnter) OnMouseEnter(this);
}

void TZuSkinNCCtrlBase::DoMouseLeave() {
    if (!FVisible) return;
    Invalidate();
    FHintWindow->ReleaseHandle();
    if (OnMouseLeave) OnMouseLeave(this);
}

void TZuSkinNCCtrlBase::LMouseDown() {
    Invalidate();
    if (OnLMouseDown) OnLMouseDown(this);
}

void TZuSkinNCCtrlBase::LMouseUp() {
    Invalidate();
    if (OnLMouseUp) OnLMouseUp(this);
}

void TZuSkinNCCtrlBase::Paint(TBitmap32&) {
    if (Dying() || !FForm) return;
    // A maximized form shows its controls one pixel up and left; the lock
    // keeps the set position.
    const int shift = IsFormMaximized() ? 1 : 0;
    FPos.Lock();
    FPos.SetXValue(FOldPos.x - shift);
    FPos.SetYValue(FOldPos.y - shift);
    FPos.UnLock();
}

void TZuSkinNCCtrlBase::Invalidate() {
    if (Designing() || Dying()) return;
    if (HWND hwnd = FormHandle()) SendMessageW(hwnd, ZU_SKIN_NCPAINT, 0, 0);
}

void TZuSkinNCCtrlBase::RemoveSelf() {
    TCustomForm* home = HomeForm();
    if (Dying() || !home) return;
    // The form frees the control: nothing may touch it afterwards.
    if (HWND hwnd = home->HandleIfAllocated())
        SendMessageW(hwnd, ZU_SKIN_REMOVENCCTRL, FIdentity, 0);
}
