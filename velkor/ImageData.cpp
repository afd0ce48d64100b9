/*
 * Derives a plane's normal from its row and column directions; the other two functions work on
 * that stored normal alone.
 */
#include "velkor/ImageData.h"

namespace velkor {

void ComputeNormal(double t[9]) {
    // Row (1,0,0) with column (0,1,0) gives (0,0,1).
    t[6] = t[1] * t[5] - t[4] * t[2];
    t[7] = t[2] * t[3] - t[5] * t[0];
    t[8] = t[4] * t[0] - t[1] * t[3];
}

double PlaneCosine(const ImageData& a, const ImageData& b) {
    return a.transmat[6] * b.transmat[6] + a.transmat[7] * b.transmat[7] + a.transmat[8] * b.transmat[8];
}

bool HasNoOrientation(const ImageData& record) {
    return record.transmat[6] == 0.0 && record.transmat[7] == 0.0 && record.transmat[8] == 0.0;
}

}  // namespace velkor
