// TZuSkinCustomControl: the base of every skin control. Its buffer starts
// each render with a copy of what lies behind the control (the skinned
// form's background picture, or the buffer of the skin control that
// contains it), so pictures with alpha blend over the real background while
// the control stays an ordinary opaque child window. Also the registries of
// live skin controls and of skinned forms.
#pragma once

#include "FrmForm.h"
#include "uZuPaintBox32.h"
#include "uZuPngPictures.h"
#include "uZuSkinIntf.h"

#include <functional>
#include <memory>
#include <vector>

class TZuSkinForm;

using TZuBackgroundChangingEvent =
    std::function<void(TPersistent* Sender, TBitmap32& Buffer, bool& Handled)>;
using TZuBackgroundChangedEvent = std::function<void(TPersistent* Sender, TBitmap32& Buffer)>;

class TZuSkinCustomControl : public TCustomPaintBox32_zu {
public:
    explicit TZuSkinCustomControl(TComponent* owner);
    ~TZuSkinCustomControl() override;
    String ClassName() const override { return u"TZuSkinCustomControl"; }

    // What child skin controls copy from: the control's buffer.
    virtual TBitmap32* BackgroundPicture();

    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool GetAutoInvalidate() const { return FAutoInvalidate; }
    void SetAutoInvalidate(bool value) { FAutoInvalidate = value; }
    bool GetEraseBackground() const { return FEraseBackground; }
    void SetEraseBackground(bool value) { FEraseBackground = value; }
    bool GetDelayRefresh() const { return FDelayRefresh; }
    void SetDelayRefresh(bool value) { FDelayRefresh = value; }
    // Shift of the rectangle copied from behind the control.
    int GetXOffset() const { return FXOffset; }
    void SetXOffset(int value);
    int GetYOffset() const { return FYOffset; }
    void SetYOffset(int value);

    // Asks every windowed child to re-render (unless All is set).
    void RefreshSubControl(bool All);
    void InvalidateNC();

    TZuBackgroundChangingEvent OnBackgroundChanging;
    TZuBackgroundChangedEvent OnBackgroundChanged;
    TNotifyEvent OnVisibleChanged;

    void WndProc(TMessage& message) override;

protected:
    // The control's own content, drawn over the copied background.
    virtual void DrawBody(TBitmap32& Buffer) {}
    virtual void DoBackgroundChanging(TBitmap32& Buffer, bool& Handled);
    virtual void DoBackgroundChanged(TBitmap32& Buffer);
    virtual void DoVisibleChanged();
    void RenderBuffer() override;
    void Resize() override;

private:
    bool FTransparent = true;
    bool FAutoInvalidate = false;
    bool FEraseBackground = false;
    bool FDelayRefresh = false;
    int FXOffset = 0;
    int FYOffset = 0;
};

// Puts into Buffer what lies behind Control at R (the parent's client
// coordinates): a rectangle of the skinned form's background picture or of
// the parent skin control's buffer, else the parent painted into the
// buffer's device context; opaque white without a parent.
void CopyParentBackground(TControl* Control, TBitmap32* Buffer, const TRect& R);

// The extent of Text as DrawTextW lays it out with Flags (DT_CALCRECT) in
// the bitmap's font, Width pixels wide (0 for one unbounded line).
SIZE MeasureTextRect(TBitmap32& Bitmap, StringView Text, UINT Flags, int Width = 0);

// Every live skin control.
class TZuWinControlHelper {
public:
    void Add(TZuSkinCustomControl* control) { FItems.push_back(control); }
    void Remove(TZuSkinCustomControl* control);
    const std::vector<TZuSkinCustomControl*>& Items() const { return FItems; }

private:
    std::vector<TZuSkinCustomControl*> FItems;
};

struct TFormSkinHelperData {
    TCustomForm* Form;
    TZuSkinForm* ZuSkinForm;
};
using PFormSkinHelperData = TFormSkinHelperData*;

// The skinned form (if any) of each form.
class TZuFormSkinHelper {
public:
    void Add(TCustomForm* AForm, TZuSkinForm* AZuSkinForm);
    PFormSkinHelperData Get(const TControl* AForm) const;
    int IndexOf(const TControl* AForm) const;
    void Remove(const TControl* AForm);
    int Count() const { return static_cast<int>(FList.size()); }

private:
    std::vector<std::unique_ptr<TFormSkinHelperData>> FList;
};

TZuWinControlHelper* WinControlHelper();
TZuFormSkinHelper* FormSkinHelper();
