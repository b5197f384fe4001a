// Ways of laying a picture over a larger one, shared by the panel and the
// skinned form. Every draw uses the source picture's draw mode; stretched
// draws go through the source's resampler.
#pragma once

#include "GR32_zu.h"

// The source repeated from (OffsetX, OffsetY) until it covers Dst.
void TilePicture(TBitmap32* Src, TBitmap32* Dst, int OffsetX, int OffsetY);
// SrcRect repeated over DstRect: downwards when the widths are equal, else
// to the right when the heights are equal (the last copy cut to fit), else
// nothing.
void TileCell(TBitmap32* Src, TBitmap32* Dst, const TRect& SrcRect, const TRect& DstRect);
// The source cut into three by three cells: corners drawn as they are,
// top and bottom edges tiled, left and right edges and the centre stretched
// to fill Dst. Cells that come out with no area (Dst smaller than Src) are
// left out. ViaPlatform stretches every cell with the platform's copy
// (alpha is not blended).
void NineCellStretch(TBitmap32* Src, TBitmap32* Dst, bool ViaPlatform);
// The source drawn in the middle of Dst.
void DrawCentered(TBitmap32* Src, TBitmap32* Dst);
