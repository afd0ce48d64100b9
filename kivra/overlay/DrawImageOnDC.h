// Painting the image object into a device context that carries the tool
// owner's view mapping: the image is one StretchDIBits at logical (0, 0) with
// its own size; zoom, pan and fitting come from the mapping alone.
#pragma once

#include "kivra/image/ImageDrawSource.h"

class CToolOwner;

// The stretch mode the image is drawn with at effective zoom z.
int ChooseImageStretchMode(HDC dc, CToolOwner* owner, float z);

// Draws the image (and its overlay planes). Nothing without a stored bitmap.
void DrawImageOnDC(HDC dc, IImageDrawSource& source, CToolOwner* owner);
