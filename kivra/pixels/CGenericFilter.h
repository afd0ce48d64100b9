// Filter kernels of the two-pass scaler: weight(x) for a distance x in source
// pixels, zero beyond the filter width.
#pragma once

class CGenericFilter {
public:
    explicit CGenericFilter(double width) : m_width(width) {}
    virtual ~CGenericFilter() = default;
    virtual double Filter(double x) const = 0;
    double GetWidth() const { return m_width; }

protected:
    double m_width;
};

class CBoxFilter : public CGenericFilter {
public:
    CBoxFilter() : CGenericFilter(0.5) {}
    double Filter(double x) const override;
};

class CBilinearFilter : public CGenericFilter {
public:
    CBilinearFilter() : CGenericFilter(1.0) {}
    double Filter(double x) const override;
};

class CGaussianFilter : public CGenericFilter {
public:
    CGaussianFilter() : CGenericFilter(3.0) {}
    double Filter(double x) const override;
};

class CHammingFilter : public CGenericFilter {
public:
    CHammingFilter() : CGenericFilter(0.5) {}
    double Filter(double x) const override;
};

class CBlackmanFilter : public CGenericFilter {
public:
    CBlackmanFilter() : CGenericFilter(0.5) {}
    double Filter(double x) const override;
};

// The filter of a ResampleConstants value of the control (1 box, 2 bilinear,
// 3 Gaussian, 4 Hamming, 5 Blackman, any larger value box), owned by the caller;
// null for 0 (plain: nearest neighbour) and negative values.
CGenericFilter* CreateResampleFilter(int filter);
