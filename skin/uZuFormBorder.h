// TZuFormLayerBorder: four layered top-level windows (left, top, right,
// bottom) around a skinned form, cut from one skin picture stretched or
// tiled to a little more than the form's size, so the form seems to have a
// soft shadow or an outer frame that is not part of its window. The skinned
// form drives it (ImageBorder): the windows follow the form's moves and
// sizes and turn fully transparent while it is minimized or maximized.
//
// Geometry, with X, Y the form's position, W x H its size, S the Size and
// I the absolute InflateSize values, A = W + S.Left + S.Right and
// B = H + S.Top + S.Bottom: the source picture is A x B; the top band is
// A x (I.Top + S.Top) at (X - S.Left, Y - S.Top), the bottom band
// A x (I.Bottom + S.Bottom) at (X - S.Left, Y + H - I.Bottom). In the
// transparent layout the side bands fill the height between them, in the
// other layout they take the whole height B. Every band reaches S pixels
// outside the form and I pixels into it.
//
// Deliberate choices:
// - the picture is laid onto the empty source by merging, so its alpha
//   survives (blending onto a transparent picture would keep alpha 0 and
//   the shadow would vanish);
// - the windows get premultiplied pixels, as a layered window's content
//   is defined, not the graphics library's straight alpha;
// - a picture name that resolves to nothing gives fully transparent bands;
// - the border stops following a form that is freed before it, and gives
//   the form back its close and show handlers when it is freed first;
// - a close that the form's handler refuses does not count as closed;
// - a form shown again after being closed gets its border back at once
//   (its show handler runs after the window is on screen here);
// - a size change of a hidden form does not bring its border back, and
//   windows made while the border is minimized stay invisible.
//
// In the opaque layout the top window is an outer title bar: it carries
// the form's non-client controls (NCCtrlList) while it shows, draws them
// into its picture and passes them the pointer; presses elsewhere on it
// move the form. While it is hidden, and when it goes, the controls return
// to the form's own title band.
#pragma once

#include "FrmForm.h"
#include "GR32_zu.h"
#include "uZuSkinIntf.h"

#include <memory>
#include <vector>

class TZuSkinNCCtrlBase;
// The skinned form's non-client controls, as it hands them to the border.
using TZuNCCtrlList = std::vector<TZuSkinNCCtrlBase*>;

enum TZuStretchKind { skAuto, skTile };
enum TzuFormLayerBorderType { mpflLeft, mpflTop, mpflRight, mpflBottom };

// Four distances, one per side of a form.
class TZuBorderSize : public TPersistent {
public:
    TZuBorderSize() = default;
    TZuBorderSize(int left, int top, int right, int bottom)
        : FRight(right), FBottom(bottom), FTop(top), FLeft(left) {}
    String ClassName() const override { return u"TZuBorderSize"; }
    void Assign(const TPersistent* source) override;

    int GetLeft() const { return FLeft; }
    void SetLeft(int value) { FLeft = value; }
    int GetTop() const { return FTop; }
    void SetTop(int value) { FTop = value; }
    int GetRight() const { return FRight; }
    void SetRight(int value) { FRight = value; }
    int GetBottom() const { return FBottom; }
    void SetBottom(int value) { FBottom = value; }
    int Width() const { return FLeft + FRight; }
    int Height() const { return FTop + FBottom; }

private:
    int FRight = 8;
    int FBottom = 8;
    int FTop = 8;
    int FLeft = 8;
};

class TZuFormLayerBorder;

// One band window: a borderless framework form that shows its band
// picture as layered content. Transparent windows let the mouse through;
// the others never take the activation and start a form move on a press.
class TzuFormLayerWindow : public TForm {
public:
    // Makes the window (hidden, not yet placed) for `form`'s border.
    static TzuFormLayerWindow* CreateEx(TZuFormLayerBorder* AOwner, TCustomForm* AForm,
                                        bool Transparent);
    String ClassName() const override { return u"TzuFormLayerWindow"; }

    TzuFormLayerBorderType GetBorderType() const { return FBorderType; }
    void SetBorderType(TzuFormLayerBorderType value) { FBorderType = value; }
    bool GetDrag() const { return FDrag; }
    void SetDrag(bool value) { FDrag = value; }

    // Hands the band picture to the window at its place; AFlag 0 shows
    // it, anything else (or a hidden window) gives it alpha 0.
    void DrawSelf(unsigned AFlag);
    void DoShow();
    void DoHide();
    bool IsHided() const { return FHided; }

    void WndProc(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    friend class TZuFormLayerBorder;
    // The first visible carried control at `screenPoint`, or null.
    TZuSkinNCCtrlBase* NCCtrlAt(LPARAM screenPoint);
    void NCMouseMoved();
    // A press (or release) goes to the control under the pointer; a press
    // elsewhere starts a move of the form.
    void NCButton(bool press, LPARAM screenPoint);
    TzuFormLayerWindow(TZuFormLayerBorder* AOwner, TCustomForm* AForm, bool Transparent);

    bool FTransparent;
    TzuFormLayerBorderType FBorderType = mpflLeft;
    bool FDrag = false;
    bool FHided = false;
    TZuFormLayerBorder* FOwner;
    TCustomForm* FForm;
};

class TZuFormLayerBorder : public TComponent {
public:
    explicit TZuFormLayerBorder(TComponent* owner);
    ~TZuFormLayerBorder() override;
    String ClassName() const override { return u"TZuFormLayerBorder"; }

    // --- settings (setters only store) ---------------------------------------
    TZuStretchKind GetStretchKind() const { return FStretchKind; }
    void SetStretchKind(TZuStretchKind value) { FStretchKind = value; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value) { FTransparent = value; }
    bool GetDragEnabled() const { return FDragEnabled; }
    void SetDragEnabled(bool value) { FDragEnabled = value; }
    const TZuResID& GetImage() const { return FImage; }
    void SetImage(StringView value);
    TZuBorderSize& Size() { return FSize; }
    void SetSize(const TZuBorderSize& value) { FSize.Assign(&value); }
    TZuBorderSize& InflateSize() { return FInflateSize; }
    void SetInflateSize(const TZuBorderSize& value) { FInflateSize.Assign(&value); }
    const TZuNCCtrlList* NCCtrlList() const { return FNCCtrlList; }

    // --- state ---------------------------------------------------------------
    bool Visible() const { return FVisible; }
    bool Hidden() const { return FHide; }
    bool Minimized() const { return FMinimized; }
    bool FormClosed() const { return FFormClosed; }
    TCustomForm* Form() const { return FForm; }
    TzuFormLayerWindow* Window(TzuFormLayerBorderType type) const;
    TBitmap32* BandImage(TzuFormLayerBorderType type) const;

    // --- operations ----------------------------------------------------------
    // Attaches to `AForm` once, chaining its close and show events.
    void InitFrame(TCustomForm* AForm);
    // Cuts the bands for a form of AWidth x AHeight at (X, Y), makes the
    // four windows anew and places them.
    void Show(int X, int Y, int AWidth, int AHeight);
    // Cuts and redraws for the new size and moves the windows there.
    void SetBounds(int X, int Y, int AWidth, int AHeight);
    void ShowWithForm(const TZuNCCtrlList* NCItems);
    void SetBoundsWithForm();
    void MoveWithForm(int ALeft, int ATop);
    void SetAlphaBlend();
    void CheckFormAlpha(bool AUpdate);
    void Minimizing();
    void Restoring();
    void Hide();
    void Show();
    void ReAlign();
    void FreeLayerWindow();
    // The list goes away (its skinned form does): the controls go home first.
    void DropNCCtrlList();

    // --- the top window's controls (opaque layout) ----------------------------
    // Moves the listed controls onto `window` and paints them into `canvas`.
    void PaintNCCtrls(TzuFormLayerWindow* window, TBitmap32& canvas);
    // Gives every carried control back to its form.
    void ReturnNCCtrls();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void CutBandImages(int AWidth, int AHeight);
    void ZeroInflateForTile();
    void FreeWindows();
    // The window the border windows go after, or HWND_TOPMOST.
    HWND PrepareStacking();
    void Place(HDWP deferred, HWND anchor, int X, int Y);
    void PlaceOne(HDWP deferred, HWND anchor, TzuFormLayerWindow* window, int x, int y);
    void ForEachWindow(void (TzuFormLayerWindow::*step)());
    HWND FormHandle() const;
    bool FormMinimized() const;
    bool FormMaximized() const;
    void ForgetForm();
    void InvalidateFormNC();

    TZuStretchKind FStretchKind = skAuto;
    bool FTransparent = true;
    bool FMinimized = false;
    bool FDragEnabled = true;
    bool FHide = false;
    bool FFormClosed = false;
    const TZuNCCtrlList* FNCCtrlList = nullptr;
    TZuBorderSize FInflateSize{5, 5, -5, -5};
    bool FNeedReCreateLayerWindow = true;
    bool FInited = false;
    TCloseEvent FOldCloseEvent;
    TNotifyEvent FOldShowEvent;
    TCustomForm* FForm = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<TBitmap32> LeftImage, TopImage, RightImage, BottomImage;
    TZuResID FImage = u"ZuSkinSlider_Aio_light_bkg";
    TZuBorderSize FSize;
    std::unique_ptr<TzuFormLayerWindow> LeftBorder, TopBorder, RightBorder, BottomBorder;
    bool FVisible = false;
};
