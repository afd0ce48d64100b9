// Mean and standard deviation of the image pixels inside an object, over the
// runs its GetScanlines gives; 0 without an image or without covered pixels.
#pragma once

class CDrawObj;

// The mean stored value truncated to an integer, then through the image's
// rescale (the owner's StoredToModality).
float InteriorDensity(CDrawObj& object);
// Population standard deviation of the raw stored values.
float InteriorStdDev(CDrawObj& object);
