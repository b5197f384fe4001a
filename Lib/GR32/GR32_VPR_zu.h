// The scan-line polygon rasterizer: for every pixel touched by a set of
// polygons it computes the exact signed area of the pixel square they cover
// (negative for clockwise outlines on screen; overlapping parts add) and
// hands each row's run of values to a span callback.
#pragma once

#include "GR32_zu.h"

#include <functional>

// Pixels X1..X2 (inclusive) of one row and their coverage values.
struct TValueSpan {
    int X1 = 0, X2 = 0;
    const float* Values = nullptr;
};

using TRenderSpanEvent = std::function<void(const TValueSpan& Span, int DstY)>;

// Rasterizes Points (each polygon implicitly closed) clipped to ClipRect;
// spans never leave the columns floor(Left)..ceil(Right) - 1 or the rows
// floor(Top)..ceil(Bottom) - 1. Rows come in increasing order, each once.
// A polygon with a coordinate that is not finite, or a ClipRect that is not,
// rasterizes nothing.
void PolyPolygonFS_VPR(const TArrayOfArrayOfFloatPoint& Points, const TFloatRect& ClipRect,
                       const TRenderSpanEvent& RenderProc);
