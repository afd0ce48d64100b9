// One geometry record per image of a client, and the results of the localizer
// search kept with it. Lengths are in mm, coordinates of sections in pixels of
// the image that owns the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkor {

// An image drawn on a localizer: its projected corners (top-left, top-right,
// bottom-right, bottom-left as x, y) and the two end points of its line.
struct Section {
    int32_t image = -1;
    int32_t corners[8] = {};
    int32_t endpoints[4] = {};
};

// Where an image is drawn: the localizer and the index into its sections.
struct LocalizerRef {
    int32_t localizer = -1;
    int32_t section = -1;
};

struct ImageData {
    std::string filename;  // as the 8-bit file calls take it (FileNameFromAnsi); empty for a record given by values
    std::string uid;       // SOP Instance UID
    std::string frameuid;  // Frame of Reference UID
    // Geometry starts at zero so that a record whose reading stopped early is
    // deterministic; a zero normal marks orientation that was never read.
    double position[3] = {};             // centre of the first transmitted pixel
    double size[2] = {};                 // width = columns x spacing[0], height = rows x spacing[1]
    double spacing[2] = {};              // [0] between columns, [1] between rows
    double transmat[9] = {};             // row direction, column direction, normal = row x column
    std::vector<int32_t> referencedBy;   // live only within one calculation
    std::vector<int32_t> references;     // live only within one calculation
    std::vector<std::string> refimages;  // referenced UIDs given by values
    std::vector<Section> sections;
    std::vector<LocalizerRef> localizers;
    int32_t series = -1;
    bool valid = false;
    bool isLocalizer = false;
    int32_t foundBy = -1;  // LocalizersFoundBy of the last search, -1 none
};

// transmat[6..8] = row x column; not normalised (DICOM directions are unit and orthogonal).
void ComputeNormal(double transmat[9]);

// Dot product of the two normals: 0 perpendicular planes, +-1 parallel ones.
double PlaneCosine(const ImageData& a, const ImageData& b);

// True when the normal is zero, i.e. no orientation was read.
bool HasNoOrientation(const ImageData& record);

}  // namespace velkor
