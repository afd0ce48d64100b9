// The shading that derives the viewer's pressed-button and border colours
// from its background colour. (Twips and pixels: the forms runtime's Screen.)
#pragma once

#include <cstdint>

namespace orvoview {

// colour (0x00BBGGRR) lightened or darkened by amount on each component; a
// colour too light to lighten is darkened by the same step instead, one too
// dark to darken is lightened, and a very dark one lightened twice.
int32_t ShadeColor(int32_t colour, int32_t amount, bool lighten);

}  // namespace orvoview
