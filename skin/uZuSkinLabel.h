// TZuSkinLabel: a borderless skin panel that draws one text, aligned in its
// rectangle, optionally over a rounded translucent background and with a
// soft coloured glow behind the text. With AutoSize it takes the size of
// its text (0 x 0 for no text).
#pragma once

#include "uZuSkinPanel.h"

enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

class TZuSkinCustomLabel : public TZuSkinCustomPanel {
public:
    explicit TZuSkinCustomLabel(TComponent* owner);
    String ClassName() const override { return u"TZuSkinCustomLabel"; }

    TZuLightClass& Light() { return FLight; }
    // Copies Active and Color; null is ignored.
    void SetLight(const TZuLightClass* value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TVerticalAlignment GetAlignmentVertical() const { return FAlignmentVertical; }
    void SetAlignmentVertical(TVerticalAlignment value);
    TAlignment GetAlignmentHorizontal() const { return FAlignmentHorizontal; }
    void SetAlignmentHorizontal(TAlignment value);
    bool GetWordWap() const { return FWordWap; }
    void SetWordWap(bool value) { FWordWap = value; }
    // A new position switches AutoSize off.
    TEllipsisPosition GetEllipsisPosition() const { return FEllipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition value);
    int GetRoundSize() const { return FRoundSize; }
    void SetRoundSize(int value) { FRoundSize = value; }
    // Switching it on raises Alpha 0 to 255, so the background shows.
    bool GetRoundBackground() const { return FRoundBackground; }
    void SetRoundBackground(bool value);

    // The DT_* flags of the text as the label draws it now, and the
    // rectangle they apply to.
    UINT TextFlags(RECT& R);

    void WndProc(TMessage& message) override;

protected:
    void DrawBody(TBitmap32& Buffer) override;
    void AdjustBounds();

private:
    void DrawText(TBitmap32& Buffer);
    void DrawGlow(TBitmap32& Buffer, const RECT& R, UINT Flags);

    TZuLightClass FLight;
    bool FAutoSize = true;
    TVerticalAlignment FAlignmentVertical = taAlignTop;
    TAlignment FAlignmentHorizontal = taLeftJustify;
    bool FWordWap = false;
    TEllipsisPosition FEllipsisPosition = epNone;
    int FRoundSize = 5;
    bool FRoundBackground = false;
};

class TZuSkinLabel : public TZuSkinCustomLabel {
public:
    explicit TZuSkinLabel(TComponent* owner) : TZuSkinCustomLabel(owner) {}
    String ClassName() const override { return u"TZuSkinLabel"; }
};
