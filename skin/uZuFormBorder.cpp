// The layered border: cutting the four band pictures, the band windows,
// and keeping them in step with the form.
//
// Invariants: the four windows exist together or not at all; a window's
// size is always its band picture's size (it takes it in DrawSelf and
// every placement keeps it); a hidden or minimized border keeps its
// windows on screen with alpha 0, so showing it again needs no placement.
#include "uZuFormBorder.h"

#include "uZuLayeredPicture.h"
#include "uZuSkinFill.h"
#include "uZuSkinForm.h"
#include "uZuSkinNCCtrlBase.h"
#include "uZuSkinResManager.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Placement: shown, not activated, size kept (the window already has its
// picture's size).
constexpr UINT kPlaceFlags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE;
// Raising the form itself: nothing but its place in the stacking order.
constexpr UINT kRaiseFlags =
    SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
// What the non-transparent windows answer to a hit test, so that presses
// reach them as non-client messages.
constexpr LRESULT kBorderHit = HTOBJECT;
// A move of the form started by a program.
constexpr WPARAM kStartMove = SC_MOVE + 1;

// Lays `picture` onto the empty `target` by merging, for the duration of
// the fill: blending would keep the target's alpha of 0.
class TMergeScope {
public:
    explicit TMergeScope(TBitmap32* picture) : FPicture(picture), FOld(picture->CombineMode()) {
        FPicture->SetCombineMode(cmMerge);
    }
    ~TMergeScope() { FPicture->SetCombineMode(FOld); }
    TMergeScope(const TMergeScope&) = delete;
    TMergeScope& operator=(const TMergeScope&) = delete;

private:
    TBitmap32* FPicture;
    TCombineMode FOld;
};

// A band: `from` of the source drawn at (0, 0) of a picture of w x h.
std::unique_ptr<TBitmap32> Cut(TBitmap32& source, int w, int h, const TRect& from) {
    auto band = std::make_unique<TBitmap32>();
    band->SetSize(std::max(0, w), std::max(0, h));
    band->Clear(0);
    band->Draw(0, 0, from, &source);
    return band;
}

bool IsTopmost(HWND hwnd) {
    return hwnd && (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

} // namespace

// --- TZuBorderSize --------------------------------------------------------------

void TZuBorderSize::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TZuBorderSize*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    FLeft = other->FLeft;
    FTop = other->FTop;
    FRight = other->FRight;
    FBottom = other->FBottom;
}

// --- TzuFormLayerWindow -----------------------------------------------------------

TzuFormLayerWindow::TzuFormLayerWindow(TZuFormLayerBorder* AOwner, TCustomForm* AForm,
                                       bool Transparent)
    : TForm(nullptr), FTransparent(Transparent), FOwner(AOwner), FForm(AForm) {
    SetBorderStyle(bsNone);
}

TzuFormLayerWindow* TzuFormLayerWindow::CreateEx(TZuFormLayerBorder* AOwner, TCustomForm* AForm,
                                                 bool Transparent) {
    auto* window = new TzuFormLayerWindow(AOwner, AForm, Transparent);
    window->HandleNeeded();
    return window;
}

void TzuFormLayerWindow::CreateParams(TCreateParams& params) {
    TForm::CreateParams(params);
    params.Style = WS_POPUP;
    // Transparent windows let every mouse event through; the others never
    // take the activation from the form.
    params.ExStyle =
        WS_EX_LAYERED | WS_EX_TOOLWINDOW | (FTransparent ? WS_EX_TRANSPARENT : WS_EX_NOACTIVATE);
    if (IsTopmost(FForm ? FForm->HandleIfAllocated() : nullptr)) params.ExStyle |= WS_EX_TOPMOST;
    params.WindowClassStyle = CS_DBLCLKS | CS_OWNDC;
    params.WndParent = nullptr;
}

void TzuFormLayerWindow::DrawSelf(unsigned AFlag) {
    TBitmap32 copy;
    if (TBitmap32* band = FOwner->BandImage(FBorderType)) copy.Assign(band);
    const bool shown = AFlag == 0 && !FHided;
    // The opaque layout's top band is an outer title bar: the form's
    // non-client controls live on it while it shows, and go back to the
    // form's own title band while it is hidden (a maximized form).
    if (FBorderType == mpflTop && !FTransparent) {
        if (shown)
            FOwner->PaintNCCtrls(this, copy);
        else
            FOwner->ReturnNCCtrls();
    }
    RECT rc{};
    GetWindowRect(Handle(), &rc);
    ShowLayeredPicture(Handle(), copy, POINT{rc.left, rc.top}, shown ? 255 : 0);
}

void TzuFormLayerWindow::DoShow() {
    FHided = false;
    DrawSelf(0);
}

void TzuFormLayerWindow::DoHide() {
    FHided = true;
    DrawSelf(1);
}

TZuSkinNCCtrlBase* TzuFormLayerWindow::NCCtrlAt(LPARAM screenPoint) {
    const TZuNCCtrlList* list = FOwner->NCCtrlList();
    if (!list) return nullptr;
    RECT rc{};
    GetWindowRect(Handle(), &rc);
    const POINT p{GetXParam(screenPoint) - rc.left, GetYParam(screenPoint) - rc.top};
    for (TZuSkinNCCtrlBase* control : *list) {
        const RECT r = control->ClientRect();
        if (control->Form() == this && control->GetVisible() && PtInRect(&r, p)) return control;
    }
    return nullptr;
}

void TzuFormLayerWindow::NCMouseMoved() {
    const TZuNCCtrlList* list = FOwner->NCCtrlList();
    if (!list) return;
    // An enter or leave handler may add or free controls.
    for (std::uint32_t identity : TZuSkinNCCtrlBase::Identities(*list))
        if (TZuSkinNCCtrlBase* control = TZuSkinNCCtrlBase::FindByIdentity(identity))
            control->NCMouseMove(POINT{0, 0});
}

void TzuFormLayerWindow::NCButton(bool press, LPARAM screenPoint) {
    // The control under the pointer, as the form's own title band finds it:
    // a press right after the pointer arrived (before any poll) counts too.
    if (press) NCMouseMoved();
    HWND self = Handle();
    if (TZuSkinNCCtrlBase* control = NCCtrlAt(screenPoint)) {
        if (press)
            control->LMouseDown();
        else
            control->LMouseUp();
        // The control's handler may have run a menu whose command remade
        // the border's windows, this one with them.
        if (IsWindow(self)) DrawSelf(0);
        return;
    }
    DrawSelf(0);
    if (press && FDrag && FForm && FForm->HandleAllocated()) {
        ReleaseCapture();
        SendMessageW(FForm->Handle(), WM_SYSCOMMAND, kStartMove, 0);
    }
}

void TzuFormLayerWindow::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_MOUSEACTIVATE:
        message.Result = MA_NOACTIVATE;
        return;
    case WM_NCHITTEST:
        TForm::WndProc(message);
        message.Result = kBorderHit;
        return;
    case WM_NCLBUTTONDOWN:
        NCButton(true, message.LParam);
        return;
    case WM_NCLBUTTONUP:
        NCButton(false, message.LParam);
        return;
    case WM_NCMOUSEMOVE:
        TForm::WndProc(message);
        NCMouseMoved();
        return;
    case WM_SETCURSOR:
        // A carried control shows its own cursor: the window's must not
        // replace it.
        if (NCCursorActive()) {
            message.Result = 1;
            return;
        }
        TForm::WndProc(message);
        return;
    case ZU_SKIN_NCPAINT:
        DrawSelf(0);
        return;
    default:
        TForm::WndProc(message);
    }
}

// --- TZuFormLayerBorder: attaching and state ---------------------------------------

TZuFormLayerBorder::TZuFormLayerBorder(TComponent* owner) : TComponent(owner) {}

TZuFormLayerBorder::~TZuFormLayerBorder() {
    FreeWindows();
    ForgetForm();
}

void TZuFormLayerBorder::SetImage(StringView value) {
    if (FImage != value) FImage = String(value);
}

TzuFormLayerWindow* TZuFormLayerBorder::Window(TzuFormLayerBorderType type) const {
    switch (type) {
    case mpflLeft:
        return LeftBorder.get();
    case mpflTop:
        return TopBorder.get();
    case mpflRight:
        return RightBorder.get();
    case mpflBottom:
        return BottomBorder.get();
    }
    return nullptr;
}

TBitmap32* TZuFormLayerBorder::BandImage(TzuFormLayerBorderType type) const {
    switch (type) {
    case mpflLeft:
        return LeftImage.get();
    case mpflTop:
        return TopImage.get();
    case mpflRight:
        return RightImage.get();
    case mpflBottom:
        return BottomImage.get();
    }
    return nullptr;
}

void TZuFormLayerBorder::InitFrame(TCustomForm* AForm) {
    if (FInited || !AForm) return;
    FInited = true;
    FForm = AForm;
    FreeNotification(AForm);
    FOldCloseEvent = AForm->OnClose;
    FOldShowEvent = AForm->OnShow;
    AForm->OnClose = [this](TPersistent* sender, TCloseAction& action) {
        if (FOldCloseEvent) FOldCloseEvent(sender, action);
        // A close the handler refused leaves the form, and its border, on screen.
        if (action != caNone) FFormClosed = true;
    };
    AForm->OnShow = [this](TPersistent* sender) {
        if (FOldShowEvent) FOldShowEvent(sender);
        const bool wasClosed = FFormClosed;
        FFormClosed = false;
        // The framework runs this handler once the window is on screen, after
        // the border's own showing was refused as closed: catch up now.
        if (wasClosed) {
            Restoring();
            SetBoundsWithForm();
        }
    };
}

void TZuFormLayerBorder::ForgetForm() {
    if (!FForm) return;
    FForm->OnClose = FOldCloseEvent;
    FForm->OnShow = FOldShowEvent;
    RemoveFreeNotification(FForm);
    FForm = nullptr;
    FInited = false;
}

void TZuFormLayerBorder::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component == FForm) {
        // The windows stand beside a form that is going away.
        FreeWindows();
        FNeedReCreateLayerWindow = true;
        FVisible = false;
        FForm = nullptr;
        FInited = false;
    }
    TComponent::Notification(component, operation);
}

HWND TZuFormLayerBorder::FormHandle() const {
    return FForm ? FForm->HandleIfAllocated() : nullptr;
}

bool TZuFormLayerBorder::FormMinimized() const {
    HWND hwnd = FormHandle();
    return hwnd && IsIconic(hwnd);
}

bool TZuFormLayerBorder::FormMaximized() const {
    HWND hwnd = FormHandle();
    return hwnd && IsZoomed(hwnd);
}

// --- cutting the bands ----------------------------------------------------------------

void TZuFormLayerBorder::ZeroInflateForTile() {
    // A tiled picture has no edge to reach into the form with.
    if (FTransparent && FStretchKind == skTile) {
        const TZuBorderSize none(0, 0, 0, 0);
        FInflateSize.Assign(&none);
    }
}

void TZuFormLayerBorder::CutBandImages(int AWidth, int AHeight) {
    LeftImage.reset();
    TopImage.reset();
    RightImage.reset();
    BottomImage.reset();
    ZeroInflateForTile();
    const int IL = std::abs(FInflateSize.GetLeft()), IT = std::abs(FInflateSize.GetTop());
    const int IR = std::abs(FInflateSize.GetRight()), IB = std::abs(FInflateSize.GetBottom());
    const int SL = FSize.GetLeft(), ST = FSize.GetTop();
    const int SR = FSize.GetRight(), SB = FSize.GetBottom();
    const int A = std::max(0, AWidth + SL + SR), B = std::max(0, AHeight + ST + SB);

    TBitmap32 source;
    source.SetSize(A, B);
    source.Clear(0);
    if (TZuSkinImage* image = SkinResManager()->GetImageByName(FImage)) {
        TMergeScope merge(image);
        if (FStretchKind == skAuto)
            NineCellStretch(image, &source, false);
        else
            TilePicture(image, &source, 0, 0);
    }
    const int topH = IT + ST, bottomH = IB + SB;
    TopImage = Cut(source, A, topH, TRect{0, 0, A, topH});
    BottomImage = Cut(source, A, bottomH, TRect{0, B - bottomH, A, B});
    if (FTransparent) {
        const int sideH = B - topH - bottomH;
        LeftImage = Cut(source, IL + SL, sideH, TRect{0, 2 * IT + ST, IL + SL, B});
        RightImage = Cut(source, IR + SR, sideH, TRect{A - IR - SR, 2 * IT + ST, A, B});
    } else {
        LeftImage = Cut(source, IL + SL, B, TRect{0, 0, IL + SL, B});
        RightImage = Cut(source, IR + SR, B, TRect{A - IR - SR, 0, A, B});
    }
}

// --- the windows ----------------------------------------------------------------------

void TZuFormLayerBorder::FreeWindows() {
    // No control may stay on a window that goes.
    ReturnNCCtrls();
    LeftBorder.reset();
    TopBorder.reset();
    RightBorder.reset();
    BottomBorder.reset();
}

void TZuFormLayerBorder::ForEachWindow(void (TzuFormLayerWindow::*step)()) {
    for (auto* window : {LeftBorder.get(), TopBorder.get(), RightBorder.get(), BottomBorder.get()})
        if (window) (window->*step)();
}

HWND TZuFormLayerBorder::PrepareStacking() {
    HWND form = FormHandle();
    if (!form) return nullptr;
    // A stay-on-top form that is active comes first among the topmost
    // windows, so its border can stand directly below it. Only when it is
    // not there yet: the raise comes back here through its position change.
    const bool topmost = IsTopmost(form);
    if (topmost && GetActiveWindow() == form && GetWindow(form, GW_HWNDFIRST) != form)
        SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, kRaiseFlags);
    if (topmost && FormMinimized()) return GetWindow(form, GW_HWNDPREV);
    return form;
}

void TZuFormLayerBorder::PlaceOne(HDWP deferred, HWND anchor, TzuFormLayerWindow* window, int x,
                                  int y) {
    if (!window) return;
    const UINT flags = kPlaceFlags | (anchor ? 0 : SWP_NOZORDER);
    if (deferred)
        DeferWindowPos(deferred, window->Handle(), anchor, x, y, 0, 0, flags);
    else
        SetWindowPos(window->Handle(), anchor, x, y, 0, 0, flags);
}

void TZuFormLayerBorder::Place(HDWP deferred, HWND anchor, int X, int Y) {
    const int SL = FSize.GetLeft(), ST = FSize.GetTop();
    const int IR = std::abs(FInflateSize.GetRight()), IB = std::abs(FInflateSize.GetBottom());
    const int W = FForm ? FForm->GetWidth() : FWidth, H = FForm ? FForm->GetHeight() : FHeight;
    if (FTransparent) {
        const int sideY = Y - ST + (TopImage ? TopImage->Height() : 0);
        PlaceOne(deferred, anchor, TopBorder.get(), X - SL, Y - ST);
        PlaceOne(deferred, anchor, BottomBorder.get(), X - SL, Y + H - IB);
        PlaceOne(deferred, anchor, LeftBorder.get(), X - SL, sideY);
        PlaceOne(deferred, anchor, RightBorder.get(), X + W - IR, sideY);
    } else {
        PlaceOne(deferred, anchor, LeftBorder.get(), X - SL, Y - ST);
        PlaceOne(deferred, anchor, RightBorder.get(), X + W - IR, Y - ST);
        PlaceOne(deferred, anchor, TopBorder.get(), X - SL, Y - ST);
        PlaceOne(deferred, anchor, BottomBorder.get(), X - SL, Y + H - IB);
    }
}

// --- operations ----------------------------------------------------------------------

void TZuFormLayerBorder::Show(int X, int Y, int AWidth, int AHeight) {
    if (FFormClosed || (FVisible && !FNeedReCreateLayerWindow)) return;
    ZeroInflateForTile();
    FWidth = AWidth;
    FHeight = AHeight;
    FVisible = true;
    FHide = false;
    CutBandImages(AWidth, AHeight);
    FreeWindows();
    HWND anchor = PrepareStacking();
    const struct {
        std::unique_ptr<TzuFormLayerWindow>& Window;
        TzuFormLayerBorderType Type;
    } order[] = {{LeftBorder, mpflLeft},
                 {RightBorder, mpflRight},
                 {TopBorder, mpflTop},
                 {BottomBorder, mpflBottom}};
    for (const auto& each : order) {
        each.Window.reset(TzuFormLayerWindow::CreateEx(this, FForm, FTransparent));
        each.Window->SetBorderType(each.Type);
        each.Window->SetDrag(FDragEnabled);
        // New windows of a border that is minimized stay invisible.
        each.Window->FHided = FMinimized;
    }
    for (auto* window : {TopBorder.get(), BottomBorder.get(), LeftBorder.get(), RightBorder.get()})
        window->DrawSelf(0);
    Place(nullptr, anchor, X, Y);
}

void TZuFormLayerBorder::SetBounds(int X, int Y, int AWidth, int AHeight) {
    if (!FVisible || FFormClosed) return;
    ZeroInflateForTile();
    HDWP deferred = BeginDeferWindowPos(4);
    FWidth = AWidth;
    FHeight = AHeight;
    CutBandImages(AWidth, AHeight);
    for (auto* window : {TopBorder.get(), BottomBorder.get(), LeftBorder.get(), RightBorder.get()})
        if (window) window->DrawSelf(0);
    HWND anchor = PrepareStacking();
    if (!FormMinimized()) Place(deferred, anchor, X, Y);
    EndDeferWindowPos(deferred);
}

void TZuFormLayerBorder::MoveWithForm(int ALeft, int ATop) {
    ZeroInflateForTile();
    if (!FVisible || FFormClosed || FHide || !LeftBorder || !TopBorder || !RightBorder ||
        !BottomBorder || FormMinimized())
        return;
    HDWP deferred = BeginDeferWindowPos(4);
    HWND anchor = PrepareStacking();
    Place(deferred, anchor, ALeft, ATop);
    EndDeferWindowPos(deferred);
}

void TZuFormLayerBorder::ShowWithForm(const TZuNCCtrlList* NCItems) {
    if (FFormClosed || !FForm) return;
    if (NCItems != FNCCtrlList) ReturnNCCtrls();
    FNCCtrlList = NCItems;
    Show(FForm->GetLeft(), FForm->GetTop(), FForm->GetWidth(), FForm->GetHeight());
}

void TZuFormLayerBorder::SetBoundsWithForm() {
    if (FFormClosed || !FForm) return;
    if (FormMaximized()) {
        Minimizing();
        return;
    }
    HWND form = FormHandle();
    const bool formVisible = form && IsWindowVisible(form);
    // Only a form on screen brings its border back.
    if (FHide && formVisible && !FormMinimized()) Restoring();
    if (FVisible && formVisible)
        SetBounds(FForm->GetLeft(), FForm->GetTop(), FForm->GetWidth(), FForm->GetHeight());
}

void TZuFormLayerBorder::SetAlphaBlend() {
    if (!FVisible || !TopImage) return;
    for (auto* window : {LeftBorder.get(), TopBorder.get(), RightBorder.get(), BottomBorder.get()})
        if (window) window->DrawSelf(0);
}

void TZuFormLayerBorder::CheckFormAlpha(bool AUpdate) {
    if (FVisible && AUpdate) SetAlphaBlend();
}

void TZuFormLayerBorder::Minimizing() {
    if (FMinimized) return;
    FMinimized = true;
    FHide = true;
    FVisible = false;
    ForEachWindow(&TzuFormLayerWindow::DoHide);
}

void TZuFormLayerBorder::Restoring() {
    if (FFormClosed || !FMinimized) return;
    FMinimized = false;
    FHide = false;
    FVisible = true;
    ForEachWindow(&TzuFormLayerWindow::DoShow);
}

void TZuFormLayerBorder::Hide() {
    FHide = true;
    ForEachWindow(&TzuFormLayerWindow::DoHide);
}

void TZuFormLayerBorder::Show() {
    if (FFormClosed) return;
    FHide = false;
    ForEachWindow(&TzuFormLayerWindow::DoShow);
}

void TZuFormLayerBorder::ReAlign() {
    if (FormMaximized())
        Minimizing();
    else
        Restoring();
}

void TZuFormLayerBorder::FreeLayerWindow() {
    FreeWindows();
    FNeedReCreateLayerWindow = true;
}

// --- the non-client controls on the top window ---------------------------------------

void TZuFormLayerBorder::PaintNCCtrls(TzuFormLayerWindow* window, TBitmap32& canvas) {
    if (!FNCCtrlList) return;
    // The message loop is not run here: a message handled now could free
    // this window, or the list, while it draws.
    bool carried = false;
    const int shift = FSize.GetLeft() + FSize.GetRight();
    for (TZuSkinNCCtrlBase* control : *FNCCtrlList)
        if (control->Form() != window) {
            control->CarryOn(window, shift);
            carried = true;
        }
    // A control's paint may grow it, which repaints and may re-enter.
    for (std::uint32_t identity : TZuSkinNCCtrlBase::Identities(*FNCCtrlList))
        if (TZuSkinNCCtrlBase* control = TZuSkinNCCtrlBase::FindByIdentity(identity);
            control && control->GetVisible() && control->Form() == window)
            control->Paint(canvas);
    // The form's title band stops showing them.
    if (carried) InvalidateFormNC();
}

void TZuFormLayerBorder::ReturnNCCtrls() {
    if (!FNCCtrlList) return;
    bool returned = false;
    for (TZuSkinNCCtrlBase* control : *FNCCtrlList)
        if (control->Carried()) {
            control->ReturnHome();
            returned = true;
        }
    if (returned) InvalidateFormNC();
}

void TZuFormLayerBorder::DropNCCtrlList() {
    ReturnNCCtrls();
    FNCCtrlList = nullptr;
}

void TZuFormLayerBorder::InvalidateFormNC() {
    // Posted: the form's repaint reaches back into the top window.
    if (HWND form = FormHandle()) PostMessageW(form, ZU_SKIN_NCPAINT, 0, 0);
}
