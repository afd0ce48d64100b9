/*
 * Names the Create function of eighteen shape classes in one table and asks the stream registry
 * for the type of each. The sum of the hits is the result, so a caller can compare it with the
 * number of shapes it expects.
 */
#include "kivra/overlay/ShapeRecordTypes.h"

#include "kivra/overlay/CDrawAng3.h"
#include "kivra/overlay/CDrawAngle.h"
#include "kivra/overlay/CDrawArrow.h"
#include "kivra/overlay/CDrawCounter.h"
#include "kivra/overlay/CDrawEllipse.h"
#include "kivra/overlay/CDrawEnhMetafile.h"
#include "kivra/overlay/CDrawLine.h"
#include "kivra/overlay/CDrawMarker.h"
#include "kivra/overlay/CDrawPPoly.h"
#include "kivra/overlay/CDrawPPolyScaled.h"
#include "kivra/overlay/CDrawPlyg.h"
#include "kivra/overlay/CDrawPlygBrush.h"
#include "kivra/overlay/CDrawPlygFilled.h"
#include "kivra/overlay/CDrawPoly.h"
#include "kivra/overlay/CDrawPosition.h"
#include "kivra/overlay/CDrawRRect.h"
#include "kivra/overlay/CDrawRect.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/PHStreamRegistry.h"

size_t LinkShapeRecordTypes() {
    // A new shape with a record type needs its include above and an entry here; otherwise nothing
    // in this function refers to it and a static link may drop it.
    static const PHCreator creators[] = {
        &CDrawPosition::Create,   &CDrawRect::Create,      &CDrawEllipse::Create,     &CDrawLine::Create,
        &CDrawAng3::Create,       &CDrawPoly::Create,      &CDrawPlyg::Create,        &CDrawArrow::Create,
        &CDrawText::Create,       &CDrawMarker::Create,    &CDrawRRect::Create,       &CDrawAngle::Create,
        &CDrawPPoly::Create,      &CDrawCounter::Create,   &CDrawPPolyScaled::Create, &CDrawEnhMetafile::Create,
        &CDrawPlygFilled::Create, &CDrawPlygBrush::Create,
    };
    // Asking the registry about each creator keeps every class in the link.
    size_t registered = 0;
    // A type of 0 counts as not registered, so one absent class gives 17.
    for (PHCreator c : creators) registered += PHStreamRegistry::TypeOf(c) != 0 ? 1 : 0;
    return registered;
}
