// Display lookup tables: one output byte per stored value from a first value
// upward, filled by one of four rules (sigmoid, DICOM linear, integer ramp,
// DICOM LUT). CRGBLut applies the rules to the three planes of 24/32-bit
// pixels; CRGBQuadPtrLut maps a colour table (palette images) instead of
// pixels. CLutTable holds a DICOM LUT (the VOI LUT) as read from a data set.
#pragma once

#include <vector>

#include "platform/win32/wintypes.h"

class DC3Attribute;
class DC3istream;

class CLut {
public:
    // size entries of 0.
    explicit CLut(int size);
    virtual ~CLut() = default;
    CLut(const CLut&) = delete;
    CLut& operator=(const CLut&) = delete;

    // first: stored value of entry 0; lo/hi: stored values at the window edges;
    // outStart/outEnd: outputs at lo/hi (exchanged by the caller to invert).
    virtual void SetSigmoid(int first, int lo, int hi, int outStart, int outEnd, float steepness);
    virtual void SetLinear(int first, int last, float slope, float intercept, float center, float width, int outStart,
                           int outEnd);
    virtual void SetRamp(int first, int lo, int hi, int outStart, int outEnd);
    // The high byte of the DICOM LUT entry for each stored value (clamped to the
    // table's ends), then scaled into the output range.
    virtual void SetTable(const WORD* entries, int count, int firstMapped, int first, int lo, int hi, int outStart,
                          int outEnd);
    virtual const void* GetTable() const { return table_.data(); }
    // A quarter of every output (the dimmed part outside a mask).
    virtual void Darken();

    // Entry i := inner's entry for values[i] (inner's entry 0 belongs to innerFirst;
    // values outside inner take its ends).
    void SetComposed(const CLut& inner, int innerFirst, const std::vector<int>& values);

    int Size() const { return int(table_.size()); }
    const BYTE* Bytes() const { return table_.data(); }

protected:
    // The rules on one plane of `length` entries at buf.
    static void SetTablePlane(BYTE* buf, int length, const WORD* entries, int count, int firstMapped, int first,
                              int outStart, int outEnd);

    std::vector<BYTE> table_;
};

// 768 entries: red, green and blue planes of 256, all filled alike.
class CRGBLut : public CLut {
public:
    CRGBLut() : CLut(768) {}
    void SetSigmoid(int first, int lo, int hi, int outStart, int outEnd, float steepness) override;
    void SetLinear(int first, int last, float slope, float intercept, float center, float width, int outStart,
                   int outEnd) override;
    void SetRamp(int first, int lo, int hi, int outStart, int outEnd) override;
    void SetTable(const WORD* entries, int count, int firstMapped, int first, int lo, int hi, int outStart,
                  int outEnd) override;
};

// A 256-entry byte table applied to each channel of a borrowed colour table
// (source, count entries); GetTable gives the mapped copy (count RGBQUADs).
class CRGBQuadPtrLut : public CLut {
public:
    CRGBQuadPtrLut(const RGBQUAD* source, int count);
    void SetSigmoid(int first, int lo, int hi, int outStart, int outEnd, float steepness) override;
    void SetLinear(int first, int last, float slope, float intercept, float center, float width, int outStart,
                   int outEnd) override;
    void SetRamp(int first, int lo, int hi, int outStart, int outEnd) override;
    const void* GetTable() const override { return output_.data(); }
    void Darken() override;
    int Count() const { return int(output_.size()); }

private:
    void Recompute(bool clearReserved);

    const RGBQUAD* source_;
    std::vector<RGBQUAD> output_;
};

// A DICOM LUT: descriptor (count, first mapped value, bits) and 16-bit entries.
class CLutTable {
public:
    int bits = 16;
    int firstMapped = 0;
    int count = 0;
    std::vector<WORD> entries;

    void Clear();
    bool Empty() const { return count == 0; }
    // Reads descriptor and data (through stream for OW data when given, else
    // from the attribute). Entries the data lack repeat the last one read. With
    // normalize the entries are shifted so the largest fills 16 bits; returns
    // the shift (0 without normalize or on failure, the table then empty).
    int Read(DC3istream* stream, DC3Attribute* descriptor, DC3Attribute* data, bool isSigned, bool normalize);
};
