// Colours and 32-bit bitmaps: the pixel type, the persistent bases with change
// notification and locking, the size-carrying map, and TCustomBitmap32 with its
// pixel access, fills, frames, lines, block and stretch transfers, the stored
// "Data" block and BMP files. Pixel memory belongs to a backend (GR32_Backends_zu).
// The implementation is split by concern: GR32_zu.cpp (the bitmap itself),
// GR32_zuLines (fills, frames, one-pixel lines, the pen), GR32_zuAALines,
// GR32_zuSubPixel (fixed and float positions, stipple), GR32_zuOrientation,
// GR32_zuStreams, GR32_zuFormProperties and GR32_zuBitmap32.
#pragma once

#include "RtlException.h"
#include "RtlFormStream.h"
#include "RtlPersistent.h"
#include "RtlStream.h"
#include "RtlSync.h"
#include "WinTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The 32-bit pixel: 0xAARRGGBB with straight (not premultiplied) alpha,
// stored little-endian as the bytes B, G, R, A.
using TColor32 = std::uint32_t;
using PColor32 = TColor32*;
using TColor32Array = TColor32[1];
using PColor32Array = TColor32*;
using TArrayOfColor32 = std::vector<TColor32>;

inline constexpr TColor32 clBlack32 = 0xFF000000;
inline constexpr TColor32 clWhite32 = 0xFFFFFFFF;
inline constexpr TColor32 clTransparent32 = 0x00000000;

constexpr TColor32 MakeColor32(std::uint8_t R, std::uint8_t G, std::uint8_t B,
                               std::uint8_t A = 255) {
    return TColor32(A) << 24 | TColor32(R) << 16 | TColor32(G) << 8 | B;
}
constexpr std::uint32_t AlphaOf(TColor32 color) {
    return color >> 24;
}
constexpr std::uint32_t RedOf(TColor32 color) {
    return (color >> 16) & 0xFF;
}
constexpr std::uint32_t GreenOf(TColor32 color) {
    return (color >> 8) & 0xFF;
}
constexpr std::uint32_t BlueOf(TColor32 color) {
    return color & 0xFF;
}
// Alpha above 255 counts as 255, a negative one as 0.
constexpr TColor32 SetColorAlpha(TColor32 color, int alpha) {
    const TColor32 a = alpha < 0 ? 0 : alpha > 255 ? 255 : TColor32(alpha);
    return (color & 0x00FFFFFF) | a << 24;
}
// A framework colour (0x00BBGGRR, or a system colour when negative) as an
// opaque TColor32.
TColor32 WinColorToColor32(std::int32_t winColor);

using TRect = RECT;
using TPoint = POINT;
using TFixed = std::int32_t; // 16.16

struct TFloatPoint {
    float X = 0, Y = 0;
};
using TArrayOfFloatPoint = std::vector<TFloatPoint>;
using TArrayOfArrayOfFloatPoint = std::vector<TArrayOfFloatPoint>;
struct TFloatRect {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TFixedPoint {
    TFixed X = 0, Y = 0;
};

// The 16.16 form of a coordinate; false (and nothing stored) for NaN, an
// infinity or a value outside the fixed-point range. Every operation that
// takes float coordinates goes through it, so such input draws nothing.
bool TryFixed(double Value, TFixed& Out);
bool FinitePoints(const TArrayOfFloatPoint& Points);

RTL_EXCEPTION(EBitmapException, Exception);

enum TDrawMode { dmOpaque, dmBlend, dmCustom, dmTransparent };
enum TCombineMode { cmBlend, cmMerge };
enum TWrapMode { wmClamp, wmRepeat, wmMirror };

// Info values of area notifications: a rectangle, or a line whose width is
// in the low bits.
inline constexpr std::uint32_t AREAINFO_RECT = 0x80000000;
inline constexpr std::uint32_t AREAINFO_LINE = 0x40000000;

// The most pixels a bitmap may hold: every byte offset and the byte counts of
// the stored forms stay within 32 bits.
inline constexpr std::int64_t kMaxBitmapPixels = 0x7FFFFFFF / 4;

class TCustomBitmap32;
struct TDecodedPicture;
class TCustomBackend;
class TCustomResampler;

using TPixelCombineEvent = std::function<void(TColor32 F, TColor32& B, TColor32 M)>;
using TAreaChangedEvent =
    std::function<void(TPersistent* Sender, const TRect& Area, std::uint32_t Info)>;

// Reference counting that only counts when FRefCounted is set (backends).
class TPlainInterfacedPersistent : public TPersistent {
public:
    String ClassName() const override { return u"TPlainInterfacedPersistent"; }
    int AddRef();
    // Frees the object when the last counted reference goes; the result is
    // the remaining count.
    int Release();

protected:
    bool FRefCounted = false;
    std::int32_t FRefCount = 0;
};

class TNotifiablePersistent : public TPlainInterfacedPersistent {
public:
    String ClassName() const override { return u"TNotifiablePersistent"; }
    virtual void BeginUpdate();
    // Without a matching BeginUpdate this raises EAssertionFailed.
    virtual void EndUpdate();
    virtual void Changed();
    int UpdateCount() const { return FUpdateCount; }
    TNotifyEvent OnChange;

protected:
    std::int32_t FUpdateCount = 0;
};

class TThreadPersistent : public TNotifiablePersistent {
public:
    String ClassName() const override { return u"TThreadPersistent"; }
    void Lock();
    void Unlock();
    int LockCount() const { return FLockCount.load(); }

protected:
    std::atomic<std::int32_t> FLockCount{0};
    TCriticalSection FLock;
};

class TCustomMap : public TThreadPersistent {
public:
    String ClassName() const override { return u"TCustomMap"; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int w) { SetSize(w, FHeight); }
    void SetHeight(int h) { SetSize(FWidth, h); }
    // Negative sizes count as 0. False when the size does not change.
    virtual bool SetSize(int NewWidth, int NewHeight);
    virtual bool Empty() const { return FWidth == 0 || FHeight == 0; }
    void Delete() { SetSize(0, 0); }
    virtual void Resized();
    // The size of another map or of a control; null gives 0 x 0, other
    // objects raise.
    void SetSizeFrom(const TPersistent* Source);
    TNotifyEvent OnResize;

protected:
    std::int32_t FHeight = 0;
    std::int32_t FWidth = 0;
    friend class TCustomBackend;
};

class TCustomBitmap32 : public TCustomMap {
public:
    TCustomBitmap32();
    explicit TCustomBitmap32(TCustomBackend* Backend);
    ~TCustomBitmap32() override;
    String ClassName() const override { return u"TCustomBitmap32"; }

    // Size and content.
    bool SetSize(int NewWidth, int NewHeight) override;
    bool Empty() const override;
    void Clear() { Clear(clBlack32); }
    void Clear(TColor32 FillColor);
    void Assign(const TPersistent* Source) override;
    virtual void CopyPropertiesTo(TCustomBitmap32& Dst) const;
    void ResetAlpha(std::uint32_t Alpha = 255);

    TCustomBackend* Backend() const { return FBackend; }
    // Hands the pixels to the new backend, then releases the old one.
    void SetBackend(TCustomBackend* Backend);
    PColor32Array Bits() const { return FBits; }

    TRect BoundsRect() const { return TRect{0, 0, FWidth, FHeight}; }
    TRect ClipRect() const { return FClipRect; }
    void SetClipRect(const TRect& Value);
    void ResetClipRect() { SetClipRect(BoundsRect()); }
    bool Clipping() const { return FClipping; }

    // Properties; setters notify only on a real change.
    TDrawMode DrawMode() const { return FDrawMode; }
    void SetDrawMode(TDrawMode Value);
    TCombineMode CombineMode() const { return FCombineMode; }
    void SetCombineMode(TCombineMode Value);
    TWrapMode WrapMode() const { return FWrapMode; }
    void SetWrapMode(TWrapMode Value);
    std::uint32_t MasterAlpha() const { return FMasterAlpha; }
    void SetMasterAlpha(std::uint32_t Value);
    TColor32 OuterColor() const { return FOuterColor; }
    void SetOuterColor(TColor32 Value) { FOuterColor = Value; }
    TColor32 PenColor() const { return FPenColor; }
    void SetPenColor(TColor32 Value) { FPenColor = Value; }
    TCustomResampler* Resampler() const { return FResampler.get(); }
    void SetResampler(std::unique_ptr<TCustomResampler> Value);
    String ResamplerClassName() const;
    void SetResamplerClassName(StringView Name);

    // Unclipped pixel access: coordinates must lie inside the bitmap.
    TColor32 GetPixel(int X, int Y) const { return FBits[PixelIndex(X, Y)]; }
    void SetPixel(int X, int Y, TColor32 Value) { FBits[PixelIndex(X, Y)] = Value; }
    PColor32 GetPixelPtr(int X, int Y) const { return FBits + PixelIndex(X, Y); }
    PColor32Array GetScanLine(int Y) const { return FBits + PixelIndex(0, Y); }
    void SetPixelT(int X, int Y, TColor32 Value);
    // Clipped access: writes outside the clip rectangle are ignored, reads
    // give OuterColor.
    TColor32 GetPixelS(int X, int Y) const;
    void SetPixelS(int X, int Y, TColor32 Value);
    void SetPixelTS(int X, int Y, TColor32 Value);
    // Folds coordinates into the clip rectangle by the wrap mode.
    TColor32 GetPixelW(int X, int Y) const;

    // Transfers between bitmaps; the source's draw mode decides.
    void Draw(int DstX, int DstY, TCustomBitmap32* Src);
    void Draw(int DstX, int DstY, const TRect& SrcRect, TCustomBitmap32* Src);
    void Draw(const TRect& DstRect, const TRect& SrcRect, TCustomBitmap32* Src);
    void DrawTo(TCustomBitmap32* Dst);
    void DrawTo(TCustomBitmap32* Dst, int DstX, int DstY);
    void DrawTo(TCustomBitmap32* Dst, int DstX, int DstY, const TRect& SrcRect);
    void DrawTo(TCustomBitmap32* Dst, const TRect& DstRect);
    void DrawTo(TCustomBitmap32* Dst, const TRect& DstRect, const TRect& SrcRect);

    // Fills, frames and lines. Rectangles exclude their right and bottom
    // edges; lines include both end points unless stated.
    void FillRect(int X1, int Y1, int X2, int Y2, TColor32 Value);
    void FillRectS(int X1, int Y1, int X2, int Y2, TColor32 Value);
    void FillRectS(const TRect& ARect, TColor32 Value);
    void FillRectT(int X1, int Y1, int X2, int Y2, TColor32 Value);
    void FillRectTS(int X1, int Y1, int X2, int Y2, TColor32 Value);
    void FillRectTS(const TRect& ARect, TColor32 Value);
    void FrameRectS(int X1, int Y1, int X2, int Y2, TColor32 Value);
    void FrameRectS(const TRect& ARect, TColor32 Value);
    void HorzLine(int X1, int Y, int X2, TColor32 Value);
    void HorzLineS(int X1, int Y, int X2, TColor32 Value);
    void HorzLineT(int X1, int Y, int X2, TColor32 Value);
    void HorzLineTS(int X1, int Y, int X2, TColor32 Value);
    void VertLine(int X, int Y1, int Y2, TColor32 Value);
    void VertLineS(int X, int Y1, int Y2, TColor32 Value);
    void VertLineT(int X, int Y1, int Y2, TColor32 Value);
    void VertLineTS(int X, int Y1, int Y2, TColor32 Value);
    // One-pixel lines between pixel centres (Bresenham, ties rounded up);
    // (X2, Y2) only when L is true. Line and LineT stay inside the bitmap,
    // LineS and LineTS inside the clip rectangle; the T forms blend with
    // BlendProc.
    void Line(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L = false);
    void LineS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L = false);
    void LineT(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L = false);
    void LineTS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L = false);
    // Anti-aliased, clipped and blended; (X2, Y2) only when L is true.
    void LineAS(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L = false);

    // Anti-aliased segments through the points (back to the first when
    // Closed). Nothing is drawn when any coordinate is not a finite value in
    // the fixed-point range.
    void PolylineFS(const TArrayOfFloatPoint& Points, TColor32 Value, bool Closed = false);

    // Sub-pixel positions in 16.16 fixed point (X) or float (F). Setting
    // spreads Value over the 2 x 2 pixels around the position with the
    // combine mode's scaled operator; reading mixes those pixels bilinearly.
    // The S forms clip (reads outside give OuterColor); the unclipped forms
    // still never touch a pixel outside the bitmap. Float positions that are
    // not finite or outside the fixed-point range set nothing and read
    // OuterColor.
    void SetPixelX(TFixed X, TFixed Y, TColor32 Value);
    void SetPixelXS(TFixed X, TFixed Y, TColor32 Value);
    void SetPixelF(float X, float Y, TColor32 Value);
    void SetPixelFS(float X, float Y, TColor32 Value);
    TColor32 GetPixelX(TFixed X, TFixed Y) const;
    TColor32 GetPixelXS(TFixed X, TFixed Y) const;
    TColor32 GetPixelF(float X, float Y) const;
    TColor32 GetPixelFS(float X, float Y) const;

    // Anti-aliased lines between sub-pixel end points: along the major axis
    // each pixel column (or row) gets the two pixels nearest the exact line,
    // weighted through the gamma table. (X2, Y2) only when L is true. The P
    // forms take each step's colour from the stipple pattern.
    void LineX(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, TColor32 Value, bool L = false);
    void LineXS(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, TColor32 Value, bool L = false);
    void LineF(float X1, float Y1, float X2, float Y2, TColor32 Value, bool L = false);
    void LineFS(float X1, float Y1, float X2, float Y2, TColor32 Value, bool L = false);
    void LineXSP(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, bool L = false);
    void LineFSP(float X1, float Y1, float X2, float Y2, bool L = false);

    // The pen: a current position and PenColor. LineTo forms draw from the
    // position to the point, leaving the point itself for the next segment,
    // and move the position there.
    void MoveTo(int X, int Y);
    void LineToS(int X, int Y);
    void LineToTS(int X, int Y);
    void LineToAS(int X, int Y);
    void MoveToX(TFixed X, TFixed Y);
    void LineToXS(TFixed X, TFixed Y);
    void LineToXSP(TFixed X, TFixed Y);
    // Non-finite or out-of-range float points leave the pen where it is.
    void MoveToF(float X, float Y);
    void LineToFS(float X, float Y);
    void LineToFSP(float X, float Y);

    // Stippling: a pattern of colours walked by a counter that advances by
    // StippleStep per pixel step, mixing neighbouring entries at fractional
    // positions. The counter always stays in [0, pattern length); a
    // non-finite counter or step resets to 0 or 1.
    void SetStipple(TArrayOfColor32 NewStipple);
    const TArrayOfColor32& StipplePattern() const { return FStipplePattern; }
    float StippleStep() const { return FStippleStep; }
    void SetStippleStep(float Value);
    float StippleCounter() const { return FStippleCounter; }
    void SetStippleCounter(float Value);
    void ResetStippleCounter() { FStippleCounter = 0; }
    // The colour at the counter (transparent without a pattern), then the
    // counter advances by one step.
    TColor32 GetStippleColor();
    void AdvanceStippleCounter(float LengthPixels);

    // A raised (positive Contrast) or sunken (negative) bevel on the inside
    // edge of the rectangle: white blended onto the top and left edges and
    // black onto the bottom and right ones, with alpha |Contrast| * 255 / 100
    // (Contrast is clamped to -100..100), clipped.
    void RaiseRectTS(int X1, int Y1, int X2, int Y2, int Contrast);
    void RaiseRectTS(const TRect& ARect, int Contrast);

    // Moves the content by (Dx, Dy). With FillBack the uncovered pixels get
    // FillColor; without it the content wraps round.
    void Roll(int Dx, int Dy, bool FillBack, TColor32 FillColor);
    // Mirror images and quarter turns (clockwise), in place or into Dst,
    // which takes the turned size.
    void FlipHorz(TCustomBitmap32* Dst = nullptr);
    void FlipVert(TCustomBitmap32* Dst = nullptr);
    void Rotate90(TCustomBitmap32* Dst = nullptr);
    void Rotate180(TCustomBitmap32* Dst = nullptr);
    void Rotate270(TCustomBitmap32* Dst = nullptr);

    // Change notification.
    using TNotifiablePersistent::Changed;
    void Changed() override;
    void Changed(const TRect& Area, std::uint32_t Info = AREAINFO_RECT);
    void BeginMeasuring(TAreaChangedEvent Callback);
    void EndMeasuring();
    bool MeasuringMode() const { return FMeasuringMode; }
    TPixelCombineEvent OnPixelCombine;
    TAreaChangedEvent OnAreaChanged;

    // The stored "Data" block: width, height (32-bit little-endian) and the
    // pixels top row first. Reading validates the sizes against the block's
    // length before anything is allocated.
    TBytes SaveDataBlock() const;
    void LoadDataBlock(const std::uint8_t* Data, std::int64_t Length);
    void WriteData(TStream& Stream) const;
    void ReadData(TStream& Stream, std::int64_t Length);
    // The same block as the binary value of a form stream.
    void ReadData(TReader& Reader);
    void WriteData(TWriter& Writer) const;
    // The bitmap's part of an object in a form stream: the published
    // properties that differ from their defaults, and "Data" when the bitmap
    // is not empty and its pixels differ from Ancestor's. Loading applies the
    // properties it knows and leaves the rest to the caller; a known one of
    // the wrong kind or an unknown enumeration name raises EReadError.
    void StoreFormProperties(TFormProperties& Properties,
                             const TCustomBitmap32* Ancestor = nullptr) const;
    void LoadFormProperties(const TFormProperties& Properties);

    // BMP files: 32 bits per pixel, uncompressed.
    void SaveToStream(TStream& Stream, bool SaveTopDown = false) const;
    void LoadFromStream(TStream& Stream);
    void SaveToFile(StringView FileName, bool SaveTopDown = false) const;
    // Any picture file: a 32-bit BMP as above, other files by the runtime's
    // reader for their extension (PNG, JPEG, BMP).
    void LoadFromFile(StringView FileName);
    // The pixels of a picture decoded by the runtime's readers.
    void AssignPicture(const TDecodedPicture& Picture);
    // Pictures linked into a module. The platform layer keeps no module
    // resources, so every name is missing: these raise EBitmapException
    // "Resource <name> not found" and leave the bitmap as it was.
    void LoadFromResourceID(HINSTANCE Instance, int ResID);
    void LoadFromResourceName(HINSTANCE Instance, StringView ResName);

    // The per-pixel operator of the current combine mode.
    void (*BlendProc)(TColor32 F, TColor32& B) = nullptr;

protected:
    // The backend reports a size change; the clip rectangle follows.
    void BackendChangedHandler();
    std::size_t PixelIndex(int X, int Y) const {
        return static_cast<std::size_t>(Y) * static_cast<std::size_t>(FWidth) +
               static_cast<std::size_t>(X);
    }
    void ClipLine(int& X1, int& X2, int Lo, int Hi) const;
    // The pixels of a one-pixel line inside `clip`, written or blended.
    void RasterLine(int X1, int Y1, int X2, int Y2, TColor32 Value, bool L, const TRect& clip,
                    bool blend);
    // The anti-aliased sub-pixel line inside `clip`; `colour` gives each
    // step's colour.
    void SubPixelLine(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, bool L, const TRect& clip,
                      const std::function<TColor32()>& colour);
    void SpreadPixel(TFixed X, TFixed Y, TColor32 Value, const TRect& clip);
    TColor32 SamplePixel(TFixed X, TFixed Y, const TRect& clip) const;

    TCustomBackend* FBackend = nullptr;
    PColor32Array FBits = nullptr;
    TRect FClipRect{};
    TRect FFixedClipRect{};
    TRect F256ClipRect{};
    bool FClipping = false;
    TDrawMode FDrawMode = dmOpaque;
    TCombineMode FCombineMode = cmBlend;
    TWrapMode FWrapMode = wmClamp;
    std::uint32_t FMasterAlpha = 255;
    TColor32 FOuterColor = 0;
    TColor32 FPenColor = clWhite32;
    float FStippleCounter = 0;
    TArrayOfColor32 FStipplePattern;
    float FStippleStep = 1.0f;
    TAreaChangedEvent FOldOnAreaChanged;
    bool FMeasuringMode = false;
    std::unique_ptr<TCustomResampler> FResampler;

public:
    int RasterX = 0, RasterY = 0;
    TFixed RasterXF = 0, RasterYF = 0;

private:
    void Init(TCustomBackend* Backend);
    void BindBlendProc();
    friend class TCustomBackend;
};

// Gamma[i] = round(255 * (i / 255)^1.6), the weights of anti-aliased lines.
const std::uint8_t* GammaTable();

class TGDIBackend;
class TFont;
class TCanvas;

// A bitmap over a device-context backend: the platform's text output and
// blits work on its pixels. Text drawn this way leaves alpha 0 in the pixels
// it touches; callers repair it (ResetAlpha) when they need opacity.
class TBitmap32 : public TCustomBitmap32 {
public:
    TBitmap32();
    String ClassName() const override { return u"TBitmap32"; }
    void CopyPropertiesTo(TCustomBitmap32& Dst) const override;

    // Null while another kind of backend is in use.
    TGDIBackend* GDIBackend() const;
    TFont* Font() const;
    TCanvas* Canvas() const;
    HDC Handle() const;
    HBITMAP BitmapHandle() const;
    const BITMAPINFO* BitmapInfo() const;

    // Text at (X, Y), clipped to the clip rectangle when one is in force.
    void Textout(int X, int Y, StringView Text);
    void Textout(int X, int Y, const TRect& ClipRect, StringView Text);
    // DrawTextW with DT_* flags inside DstRect.
    void Textout(TRect DstRect, UINT Flags, StringView Text);
    // Text in a colour with alpha: drawn white on black into a temporary
    // picture whose intensity becomes the alpha, then blended in at
    // DstRect's top-left with Color's alpha as master alpha. AALevel is the
    // font's output quality meanwhile.
    void RenderText(TRect DstRect, UINT Flags, TColor32 Color, int AALevel, StringView Text);
    SIZE TextExtent(StringView Text) const;
    int TextWidth(StringView Text) const { return TextExtent(Text).cx; }
    int TextHeight(StringView Text) const { return TextExtent(Text).cy; }

    using TCustomBitmap32::Draw;
    using TCustomBitmap32::DrawTo;
    // The whole bitmap at its own size onto a device context (alpha ignored).
    void DrawTo(HDC hDst, int DstX, int DstY) const;
    void DrawTo(HDC hDst, const TRect& DstRect, const TRect& SrcRect) const;
    void Draw(const TRect& DstRect, const TRect& SrcRect, HDC hSrc);

    TNotifyEvent OnHandleChanged;
};
