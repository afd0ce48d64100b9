// Type information of VELKORLib: the GUIDs and the dispatch table of IScoutCalc.
#include "velkor/ScoutCalc.h"

// The registration script repeats the library and class identifiers as text, so a change here must
// be made there too. The last eight bytes are written in order: 0x8A, 0xA2, 0x9A, 0xA2 in the
// class identifier begin its text ending 8AA2-9AA2B1F2702E.
const IID LIBID_VELKORLib{0x1539A75B, 0x04C6, 0x44AF, {0xBD, 0xD8, 0x34, 0xA7, 0x04, 0x38, 0x51, 0x4F}};
// The module's class list pairs this identifier with ScoutCalc::Create.
const CLSID CLSID_ScoutCalc{0x409490E0, 0xCDC3, 0x4306, {0x8A, 0xA2, 0x9A, 0xA2, 0xB1, 0xF2, 0x70, 0x2E}};
// QueryInterface compares against this value, and the type library registration lists the same
// object.
const IID IID_IScoutCalc{0xF059ED49, 0xB628, 0x4912, {0x92, 0xA3, 0x37, 0xC4, 0x71, 0xA4, 0x85, 0xC7}};

namespace velkor {

namespace {

using namespace orvo::com;

// The type of every output array in the table. It has to agree with HandArray, which creates its
// arrays with VT_I4 elements.
constexpr VARTYPE kLongArray = VT_ARRAY | VT_I4;

// One row per method: dispatch number, name, call kind, bound method, parameters and help text.
// Late-bound clients may keep the numbers, so a method must keep its own and a new one needs an
// unused number. Parameters follow the C++ signature in order and type: the two LONG values, LONG*
// and SAFEARRAY** of GetLine become In, In, Out, Out. RetVal marks the output that a script
// receives as the call's value. SetFileList uses InRef because it takes its input array through a
// pointer, and the enum of LocalizerSearchMethod travels as VT_I4.
const DispMember kScoutCalcMembers[] = {
    {1,
     "SetFileList",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::SetFileList>,
     {InRef("filenames", VT_ARRAY | VT_BSTR)},
     "Load the list of files, and extract the data from them. The old data will be lost."},
    {2,
     "Localizers",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::Localizers>,
     {Out("indices", kLongArray)},
     "Fill the array with indices of all the localizers identified."},
    {3,
     "LocalizerCount",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::LocalizerCount>,
     {In("localizer", VT_I4), RetVal("count", VT_I4)},
     "Number of intersection lines for a given localizer."},
    {4,
     "GetLine",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::GetLine>,
     {In("localizer", VT_I4), In("index", VT_I4), Out("image", VT_I4), Out("corner_coordinates", kLongArray)},
     "Return the image refered to by the index in the localizer, and fill the 4 corners of the image projection."},
    {5,
     "GetSingleLine",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::GetSingleLine>,
     {In("localizer", VT_I4), In("index", VT_I4), Out("image", VT_I4), Out("endpoint_coordinates", kLongArray)},
     "Return the image refered to by the index in the localizer, and fill the 2 endpoints of the intersection."},
    {6,
     "ImageLocalizers",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::ImageLocalizers>,
     {In("image", VT_I4), Out("Localizers", kLongArray), Out("loc_indices", kLongArray)},
     "Fill the array with the list of all the identified image's localizers; loc_indices array will be filled "
     "with the image's index in the localizer's own list."},
    {7,
     "ImageSeries",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::ImageSeries>,
     {In("image", VT_I4), RetVal("series", VT_I4)},
     "Internal series number for the image."},
    {8,
     "SeriesMembers",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::SeriesMembers>,
     {In("series", VT_I4), Out("members", kLongArray)},
     "All the members of the series."},
    {9,
     "IndexInLocalizer",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::IndexInLocalizer>,
     {In("image", VT_I4), In("localizer", VT_I4), RetVal("index", VT_I4)},
     "Index of the image in one of its localizers."},
    {10,
     "LocalizerSearchMethod",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::LocalizerSearchMethod>,
     {In("image", VT_I4), RetVal("method", VT_I4)},
     "Return the method used to yield the localizers for this image."},
    {11,
     "GetIntersectionLine",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::GetIntersectionLine>,
     {In("forslice", VT_I4), In("withslice", VT_I4), Out("endpoints", kLongArray)},
     "Return intersection line between any two images"},
    {12,
     "AddImageDataList",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::AddImageDataList>,
     {In("imageuid", VT_BSTR), In("frameuid", VT_BSTR), In("seriesuid", VT_BSTR), In("isLocalizer", VT_BOOL),
      In("imageposition", VT_BSTR), In("imageorient", VT_BSTR), In("pixelspacing", VT_BSTR), In("imagewidth", VT_I4),
      In("imageheight", VT_I4), In("refimages", VT_BSTR)},
     "Add image data to file list"},
    {13,
     "RemoveImageDataList",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::RemoveImageDataList>,
     {In("imageuid", VT_BSTR).DefaultText(u"")},
     "Remove image data to file list"},
    {14,
     "RecalculateImageDataList",
     DISPATCH_METHOD,
     Bind<&IScoutCalc::RecalculateImageDataList>,
     {},
     "Recalculate image data"},
};

}  // namespace

// Joins the rows to the interface identifier. Its name and type must match the extern declaration
// in ScoutCalc.h, through which the ScoutCalc class is bound to it.
const DispTable kScoutCalcTable{"IScoutCalc", &IID_IScoutCalc, kScoutCalcMembers, "IScoutCalc Interface"};

}  // namespace velkor
