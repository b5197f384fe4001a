// Showing a picture as a layered window's whole content. The graphics
// library keeps straight alpha; a layered window takes premultiplied
// pixels, so every skin window that shows per-pixel alpha goes through here.
#pragma once

#include "GR32_zu.h"

// `picture` becomes the content of `window`, placed at `at` (screen) with
// the picture's size, each pixel's alpha scaled by `constantAlpha`. An
// empty picture leaves the window without content.
void ShowLayeredPicture(HWND window, const TBitmap32& picture, POINT at,
                        BYTE constantAlpha = 255);
