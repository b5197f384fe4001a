// Outline geometry: edge normals, outlines offset with joins, rectangle and
// rounded-rectangle outlines, and clipping of polygons to a rectangle.
// Outlines are implicitly closed unless stated; y points down, so a
// clockwise outline on screen has outward-pointing edge normals.
#pragma once

#include "GR32_zu.h"

enum TJoinStyle { jsMiter = 0, jsBevel = 1, jsRound = 2 };

// The normal (dy, -dx) of each edge P[j] -> P[j + 1] (the last edge wraps to
// P[0]), of unit length unless the edge is shorter than 0.0001.
TArrayOfFloatPoint EdgeNormals(const TArrayOfFloatPoint& Points);

// The outline moved outward (along the normals) by Delta, with corners
// joined by JoinStyle. Miter joins sharper than MiterLimit fall back to the
// two offset points. Fewer than two points, or all edges of zero length,
// give an empty outline.
TArrayOfFloatPoint OffsetOutline(const TArrayOfFloatPoint& Points, float Delta,
                                 TJoinStyle JoinStyle, bool Closed, float MiterLimit);

// (Left, Top), (Right, Top), (Right, Bottom), (Left, Bottom).
TArrayOfFloatPoint RectangleOutline(const TFloatRect& R);

// R with corners rounded by Radius: the rectangle inset by Radius, offset
// back out with round joins. Runs clockwise; each corner's points start on
// the straight side before it and end on the side after it.
TArrayOfFloatPoint RoundRectOutline(const TFloatRect& R, float Radius);

// The polygon clipped to R (a side includes its own line), closed by
// repeating the first point when needed; empty when it lies wholly outside
// one side. Returns the polygon unchanged when it lies wholly inside.
TArrayOfFloatPoint ClipPolygon(const TArrayOfFloatPoint& Points, const TFloatRect& R);

// True when every coordinate is a finite number (of any size).
bool AllFinite(const TArrayOfFloatPoint& Points);
