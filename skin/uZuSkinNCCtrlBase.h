// Non-client controls: components that live in a skinned form's title band.
// They draw themselves into the band's picture while the form paints its
// non-client area and react to the pointer there. A control registers with
// the skinned form by posting it message 3030 with its identity; the form
// lists it, paints it and routes non-client mouse input to it.
//
// Identities instead of addresses travel in the messages: a control that
// dies while its registration is still queued leaves an identity that
// nothing answers to, and the form ignores it. A dying control also takes
// itself off its form's list, so the list never holds a dead control.
#pragma once

#include "FrmForm.h"
#include "FrmHintWindow.h"
#include "FrmTimer.h"
#include "GR32_zu.h"

#include <cstdint>
#include <memory>
#include <vector>

class TZuSkinForm;

enum TNCCtrlAlign { caLeft, caRight };

// Where a non-client control sits, in window coordinates of its form:
// XValue from the left edge (caLeft) or from the right edge (caRight).
class TNCCtrlPos : public TPersistent {
public:
    explicit TNCCtrlPos(TCustomForm* form = nullptr) : FForm(form) {}
    String ClassName() const override { return u"TNCCtrlPos"; }
    void Assign(const TPersistent* source) override;

    int GetWidth() const { return FWidth; }
    void SetWidth(int value) { FWidth = value; }
    int GetHeight() const { return FHeight; }
    void SetHeight(int value) { FHeight = value; }
    int GetXValue() const { return FXValue; }
    void SetXValue(int value);
    int GetYValue() const { return FYValue; }
    void SetYValue(int value);
    TNCCtrlAlign GetAlign() const { return FAlign; }
    void SetAlign(TNCCtrlAlign value);
    bool GetUseDefault() const { return FUseDefault; }
    void SetUseDefault(bool value) { FUseDefault = value; }
    TCustomForm* Form() const { return FForm; }

    // While locked, changes are not signalled.
    void Lock() { FLocked = true; }
    void UnLock() { FLocked = false; }

    TNotifyEvent OnChanged;

protected:
    virtual void Changed();

private:
    int FWidth = 0;
    int FYValue = 0;
    int FHeight = 0;
    int FXValue = 0;
    TNCCtrlAlign FAlign = caLeft;
    TCustomForm* FForm;
    bool FUseDefault = false;
    bool FLocked = false;
};

class TZuSkinNCCtrlBase : public TComponent {
public:
    // `owner` is the form in whose title band the control lives.
    explicit TZuSkinNCCtrlBase(TComponent* owner);
    ~TZuSkinNCCtrlBase() override;
    String ClassName() const override { return u"TZuSkinNCCtrlBase"; }

    // --- properties ---------------------------------------------------------------
    TNCCtrlPos& Pos() { return FPos; }
    const TNCCtrlPos& Pos() const { return FPos; }
    const String& GetHint() const { return FHint; }
    void SetHint(StringView value) { FHint = String(value); }
    POINT GetClientRectOffset() const { return FClientRectOffset; }
    void SetClientRectOffset(POINT value) { FClientRectOffset = value; }
    int GetData() const { return FData; }
    void SetData(int value) { FData = value; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    TZuSkinForm* GetParentObject() const { return FParentObject; }
    void SetParentObject(TZuSkinForm* value) { FParentObject = value; }
    bool GetHooked() const { return FHooked; }
    void SetHooked(bool value) { FHooked = value; }
    bool CursorEnter() const { return FMouseEnter; }
    // The window the control is drawn on and measured against: its form,
    // or the border window that carries it for the form.
    TCustomForm* Form() const { return FForm; }
    // The form whose list holds the control, wherever it is drawn.
    TCustomForm* HomeForm() const { return FSourceForm ? FSourceForm : FForm; }
    bool Carried() const { return FSourceForm != nullptr; }
    // The identity message 3030 carries (never reused within the process).
    std::uint32_t Identity() const { return FIdentity; }

    // --- geometry (window coordinates of the form) ------------------------------
    int GetX() const;
    int GetY() const;
    virtual int GetWidth() const { return FPos.GetWidth(); }
    virtual int GetHeight() const { return FPos.GetHeight(); }
    virtual RECT GetClientRect() const;
    RECT ClientRect() const { return GetClientRect(); }

    // --- called by the skinned form ---------------------------------------------
    virtual void PollMouse();
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    virtual void DoMouseOver() {}
    virtual void LMouseDown();
    virtual void LMouseUp();
    virtual void Paint(TBitmap32& Canvas);
    // The position is read from the pointer; the argument is not used.
    virtual void NCMouseMove(POINT CursorPos);

    // Repaints the form's non-client area.
    void Invalidate();
    // Asks the form to take the control off its list and free it.
    void RemoveSelf();
    // The skinned form is going away: forget it.
    void Detach();
    // A border window above the form takes the control: it is drawn there
    // and measured against that window. A right-anchored control moves by
    // `rightShift` so that it keeps its distance from the window's right
    // edge (the anchor is measured against the form's width).
    void CarryOn(TCustomForm* window, int rightShift);
    // Back onto the form, undoing the shift.
    void ReturnHome();

    TNotifyEvent OnLMouseDown;
    TNotifyEvent OnLMouseUp;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    // The live control with this identity, or null.
    static TZuSkinNCCtrlBase* FindByIdentity(std::uintptr_t identity);
    // The identities of `controls`, for a walk that runs handlers: each is
    // looked up again before use, as a handler may free any control.
    static std::vector<std::uint32_t> Identities(const std::vector<TZuSkinNCCtrlBase*>& controls);

protected:
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    bool Dying() const { return ComponentState().Contains(csDestroying); }
    HWND FormHandle() const;
    // The pointer in window coordinates of the form.
    POINT PointerInForm() const;
    bool IsFormMaximized() const;
    // Posts the registration to the form's window (when it has one).
    void PostRegistration();
    // The inside test and the enter/leave transitions for point P.
    void TrackPoint(POINT P);
    THintWindow& HintWindow() { return *FHintWindow; }
    // Moves the set X position by dx.
    void ShiftSetX(int dx);
    TTimer& PollTimer() { return *FTimer; }

private:
    std::unique_ptr<THintWindow> FHintWindow;
    TNCCtrlPos FPos;
    String FHint;
    POINT FClientRectOffset{0, 0};
    bool FVisible = true;
    TZuSkinForm* FParentObject = nullptr;
    int FData = 0;
    POINT FOldPos{0, 0};
    std::unique_ptr<TTimer> FTimer;
    bool FHooked = false;
    bool FMouseEnter = false;
    TCustomForm* FForm;
    TCustomForm* FSourceForm = nullptr;
    int FCarryShift = 0;
    std::uint32_t FIdentity;
};

// The hint's rectangle for a text of `text` extent with the pointer at
// `pointer` (screen coordinates): below and right of the pointer.
RECT NCHintRect(POINT pointer, SIZE text);

// Set while a non-client control shows its own cursor; the skinned form
// then leaves the cursor alone (it swallows WM_SETCURSOR for its window).
bool NCCursorActive();
void SetNCCursorActive(bool value);
