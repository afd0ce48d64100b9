/*
 * Computes resampling weights: CreateResampleFilter picks a kernel by number, and its weights are
 * read through the virtual Filter, symmetric about zero and cut off at the m_width its constructor
 * set. Weights are not scaled to sum to one.
 */
#include "kivra/pixels/CGenericFilter.h"

#include <cmath>
#include <new>

namespace {
constexpr double kPi = 3.14159265358979323846;
// ResampleConstants values.
constexpr int kPlain = 0, kBilinear = 2, kGaussian = 3, kHamming = 4, kBlackman = 5;
}  // namespace

double CBoxFilter::Filter(double x) const { return std::fabs(x) <= m_width ? 1.0 : 0.0; }

double CBilinearFilter::Filter(double x) const {
    x = std::fabs(x);
    return x < m_width ? m_width - x : 0.0;
}

double CGaussianFilter::Filter(double x) const {
    if (std::fabs(x) > m_width) return 0.0;
    return std::exp(-x * x / 2.0) / std::sqrt(2.0 * kPi);
}

double CHammingFilter::Filter(double x) const {
    if (std::fabs(x) > m_width) return 0.0;
    double window = 0.54 + 0.46 * std::cos(2.0 * kPi * x);
    // The quotient would be 0 / 0 at the centre, so its limit 1 is used there.
    double sinc = x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
    return window * sinc;
}

double CBlackmanFilter::Filter(double x) const {
    if (std::fabs(x) > m_width) return 0.0;
    // A width of 0.5 gives n = 2, so the window falls to 0.42 - 0.5 + 0.08 = 0 at x = 0.5.
    double n = 2.0 * m_width + 1.0;
    return 0.42 + 0.5 * std::cos(2.0 * kPi * x / (n - 1.0)) + 0.08 * std::cos(4.0 * kPi * x / (n - 1.0));
}

CGenericFilter* CreateResampleFilter(int filter) {
    switch (filter) {
    case kBilinear: return new (std::nothrow) CBilinearFilter;
    case kGaussian: return new (std::nothrow) CGaussianFilter;
    case kHamming: return new (std::nothrow) CHammingFilter;
    case kBlackman: return new (std::nothrow) CBlackmanFilter;
    default:
        if (filter <= kPlain) return nullptr;
        return new (std::nothrow) CBoxFilter;
    }
}
