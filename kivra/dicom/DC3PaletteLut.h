// Palette colour lookup tables of "PALETTE COLOR" images: the red, green and blue
// descriptor and data attributes (plain, segmented or large) to and from the
// 256-entry colour table of an 8-bit DIB.
#pragma once
#include "platform/win32/wintypes.h"

class DC3istream;
class DC3ListofAttributes;

// Fills count (at most 256) entries; channels that cannot be read keep the gray
// ramp. Data values are read through the stream the data set came from.
void ReadPaletteLut(RGBQUAD* table, int count, DC3istream* stream, DC3ListofAttributes* dataSet);
// Removes the plain, segmented and large palette attributes.
void RemovePaletteLut(DC3ListofAttributes* dataSet);
// Replaces the palette attributes by descriptors (count, 0, 16) and OW data of
// each entry's byte x 257.
void WritePaletteLut(const RGBQUAD* table, int count, DC3ListofAttributes* dataSet);
