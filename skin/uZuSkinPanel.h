// TZuSkinPanel: a container whose face is the background copied from behind
// it, optionally tinted by a translucent colour fill (Alpha: 0 none, 255
// opaque), overlaid with a background picture and framed by one-pixel
// borders on chosen sides. With Alpha 0 and no borders it shows exactly
// what lies behind it.
#pragma once

#include "uZuSkinCtrls.h"

enum TZuSide : unsigned { sdLeft = 1, sdTop = 2, sdRight = 4, sdBottom = 8 };
using TSides = unsigned;
using TZuSides = TSides;

enum TZuPngFillType { ftNormal, ftTile, ftAutoStretch, ftCenter };

using TZuPanelDrawEvent = std::function<void(TPersistent* Sender, TBitmap32& Buffer)>;

class TZuSkinCustomPanel : public TZuSkinCustomControl {
public:
    explicit TZuSkinCustomPanel(TComponent* owner);
    String ClassName() const override { return u"TZuSkinCustomPanel"; }

    TSides GetBorderSides() const { return FBorderSides; }
    void SetBorderSides(TSides value);
    std::uint8_t GetAlpha() const { return FAlpha; }
    void SetAlpha(std::uint8_t value);
    TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor value);
    bool GetDoubleBorder() const { return FDoubleBorder; }
    void SetDoubleBorder(bool value);
    std::uint8_t GetBorderAlpha() const { return FBorderAlpha; }
    void SetBorderAlpha(std::uint8_t value);
    const TZuResID& GetBackgroundImage() const { return FBackgroundImage; }
    void SetBackgroundImage(StringView value);
    TZuPngFillType GetBackgroundFillType() const { return FBackgroundFillType; }
    void SetBackgroundFillType(TZuPngFillType value);
    // Where an ftNormal picture goes; read at the next render.
    int GetBackgroundOffsetX() const { return FBackgroundOffsetX; }
    void SetBackgroundOffsetX(int value) { FBackgroundOffsetX = value; }
    int GetBackgroundOffsetY() const { return FBackgroundOffsetY; }
    void SetBackgroundOffsetY(int value) { FBackgroundOffsetY = value; }
    bool GetCaptionVisible() const { return FCaptionVisible; }
    void SetCaptionVisible(bool value);
    // The client area inside the borders (1 pixel a side, 2 with DoubleBorder).
    RECT AdjustedClientRect() const;

    // Last drawing step before the borders, only while the fill is not opaque.
    TZuPanelDrawEvent OnCustomDraw;

protected:
    void DrawBody(TBitmap32& Buffer) override;
    void DrawBorder(TBitmap32& Buffer);

private:
    TSides FBorderSides = sdLeft | sdTop | sdRight | sdBottom;
    std::uint8_t FAlpha = 192;
    TColor FBorderColor = 14273466;
    bool FDoubleBorder = true;
    TZuResID FBackgroundImage;
    int FBackgroundOffsetX = 0;
    int FBackgroundOffsetY = 0;
    std::uint8_t FBorderAlpha = 255;
    TZuPngFillType FBackgroundFillType = ftNormal;
    bool FCaptionVisible = false;
};

class TZuSkinPanel : public TZuSkinCustomPanel {
public:
    explicit TZuSkinPanel(TComponent* owner) : TZuSkinCustomPanel(owner) {}
    String ClassName() const override { return u"TZuSkinPanel"; }
};

// A TColor's three low bytes taken as red, green and blue as they are (a
// system colour is not resolved), with `alpha`.
TColor32 ZuColorWithAlpha(TColor color, std::uint8_t alpha);
