// TCustomPaintBox32_zu: a child window that paints itself from an
// off-screen 32-bit picture, its buffer. A change only marks the buffer
// invalid and asks for a paint; the paint renders the buffer when it is
// invalid and copies it to the window.
#pragma once

#include "FrmWinControl.h"
#include "GR32_zu.h"

#include <memory>
#include <vector>

enum TPaintBoxOptionsItem : unsigned { pboWantArrowKeys = 1, pboAutoFocus = 2 };
using TPaintBoxOptions = unsigned;

class TCustomPaintBox32_zu : public TCustomControl {
public:
    explicit TCustomPaintBox32_zu(TComponent* owner);
    ~TCustomPaintBox32_zu() override;
    String ClassName() const override { return u"TCustomPaintBox32_zu"; }

    TBitmap32& Buffer() const { return *FBuffer; }
    // Spare pixels the buffer keeps beyond the control's size, so small
    // growths need no new buffer.
    int GetBufferOversize() const { return FBufferOversize; }
    void SetBufferOversize(int value);
    bool BufferValid() const { return FBufferValid; }
    TPaintBoxOptions GetOptions() const { return FOptions; }
    void SetOptions(TPaintBoxOptions value) { FOptions = value; }
    bool MouseInControl() const { return FMouseInControl; }
    TRect GetViewportRect() const { return TRect{0, 0, GetWidth(), GetHeight()}; }

    // Marks the buffer invalid and asks the platform for a repaint.
    void Invalidate() override;
    void ForceFullInvalidate();
    // Copies the buffer (or one rectangle of it) to the window now.
    void Flush();
    void Flush(const TRect& SrcRect);

    // Called after every paint.
    TNotifyEvent OnGDIOverlay;

    void WndProc(TMessage& message) override;

protected:
    // Draws the whole buffer; the paint calls it while the buffer is invalid.
    virtual void RenderBuffer() {}
    void Paint() override;
    void Resize() override;
    // The buffer covers the window: nothing to erase.
    void EraseBackground(HDC) override {}
    void MouseEnter() override;
    void MouseLeave() override;
    void ResizeBuffer();

    bool FBufferValid = false;
    bool FForceFullRepaint = true;
    std::vector<TRect> FInvalidRects;

private:
    void CopyToWindow(HDC dc, const TRect& rc);

    std::unique_ptr<TBitmap32> FBuffer;
    int FBufferOversize = 40;
    TPaintBoxOptions FOptions = 0;
    bool FMouseInControl = false;
};
