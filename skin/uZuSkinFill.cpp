/*
 * Lays a source bitmap over a destination by tiling, nine-cell stretching or centring.
 * NineCellStretch works out cell rectangles and hands the edge cells to TileCell. The null checks
 * make every function return without drawing when either bitmap is missing.
 */
#include "uZuSkinFill.h"

#include <algorithm>

namespace {

bool HasArea(const TRect& r) {
    return r.right > r.left && r.bottom > r.top;
}

} // namespace

void TilePicture(TBitmap32* Src, TBitmap32* Dst, int OffsetX, int OffsetY) {
    if (!Src || !Dst) return;
    // The floor of 1 avoids dividing by zero for an empty source. Example: a destination 100 wide
    // and a source 30 wide gives columns 0 to 3, four copies; the last one is clipped.
    const int w = std::max(1, Src->Width()), h = std::max(1, Src->Height());
    Dst->Lock();
    Dst->BeginUpdate();
    for (int row = 0; row <= Dst->Height() / h; ++row)
        for (int col = 0; col <= Dst->Width() / w; ++col)
            Dst->Draw(OffsetX + col * w, OffsetY + row * h, Src);
    Dst->EndUpdate();
    Dst->Unlock();
}

void TileCell(TBitmap32* Src, TBitmap32* Dst, const TRect& SrcRect, const TRect& DstRect) {
    if (!Src || !Dst) return;
    const int a = std::max<int>(1, SrcRect.right - SrcRect.left);
    const int b = std::max<int>(1, SrcRect.bottom - SrcRect.top);
    const int dw = std::max<int>(0, DstRect.right - DstRect.left);
    const int dh = std::max<int>(0, DstRect.bottom - DstRect.top);
    // Example: a source cell 10 by 8 over a destination 10 by 20 draws pieces at y 0, 8 and 16,
    // with heights 8, 8 and 4.
    if (a == dw) {
        for (int y = 0; y < dh; y += b) {
            const int part = std::min(b, dh - y);
            Dst->Draw(DstRect.left, DstRect.top + y,
                      TRect{SrcRect.left, SrcRect.top, SrcRect.right, SrcRect.top + part}, Src);
        }
    } else if (b == dh) {
        for (int x = 0; x < dw; x += a) {
            const int part = std::min(a, dw - x);
            Dst->Draw(DstRect.left + x, DstRect.top,
                      TRect{SrcRect.left, SrcRect.top, SrcRect.left + part, SrcRect.bottom}, Src);
        }
    }
}

void NineCellStretch(TBitmap32* Src, TBitmap32* Dst, bool ViaPlatform) {
    if (!Src || !Dst || Src->Empty()) return;
    const int sw = Src->Width(), sh = Src->Height();
    const int dw = Dst->Width(), dh = Dst->Height();
    const int w3 = std::max(1, sw / 3), h3 = std::max(1, sh / 3);
    TRect m{w3, h3, 2 * w3, 2 * h3};
    // A destination as wide (high) as the source needs no middle column
    // (row): the picture splits into three bands.
    if (dw == sw) m.left = m.right = 0;
    if (dh == sh) m.top = m.bottom = 0;
    // Example: a 30 by 30 source over a 50 by 30 destination gives w3 10. Rows 0 and 1 collapse,
    // leaving row 2 at full height. Columns map 0..10, 10..40 and 40..50, so the middle cell is
    // tiled three times through TileCell.
    const int dx = dw - sw, dy = dh - sh;
    const int sx[4] = {0, m.left, m.right, sw}, sy[4] = {0, m.top, m.bottom, sh};
    const int tx[4] = {0, m.left, m.right + dx, dw}, ty[4] = {0, m.top, m.bottom + dy, dh};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const TRect s{sx[col], sy[row], sx[col + 1], sy[row + 1]};
            const TRect d{tx[col], ty[row], tx[col + 1], ty[row + 1]};
            // A cell squeezed to nothing is left out, never drawn mirrored.
            if (!HasArea(s) || !HasArea(d)) continue;
            if (ViaPlatform) {
                Dst->Draw(d, s, Src->Handle());
            } else if (row == 1 || col == 1) {
                if (row != 1) // top and bottom edges
                    TileCell(Src, Dst, s, d);
                else // left and right edges, and the centre
                    Dst->Draw(d, s, Src);
            } else {
                // Corners keep their size: only their top-left corner is placed.
                Dst->Draw(d.left, d.top, s, Src); // corners as they are
            }
        }
    }
}

void DrawCentered(TBitmap32* Src, TBitmap32* Dst) {
    if (!Src || !Dst) return;
    // Integer halving, so the offset is negative when the source is larger, and an odd remainder
    // leaves one extra pixel right or below.
    Dst->Draw((Dst->Width() - Src->Width()) / 2, (Dst->Height() - Src->Height()) / 2, Src);
}
