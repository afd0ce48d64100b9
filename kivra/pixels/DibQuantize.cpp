// Median-cut and fixed-cube colour quantisation with serpentine error diffusion
// through a lazily filled inverse colour map.
#include "kivra/pixels/DibQuantize.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "kivra/pixels/Dib.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"

namespace {

// Reduces a 24- or 32-bit DIB to 8 bits with a 256-entry palette. RunQuantizer drives the work: it
// gets the palette from a median cut over a colour histogram or from a fixed cube, clears the
// histogram, then maps the pixels with error diffusion. The same 32 x 32 x 32 array serves first
// as counters and then as the inverse-map cache, so the clearing must come between the two.
// QuantizeDib delivers a bitmap handle and QuantizeGlobalDib a global memory block; both return 0
// on refusal or failure.
constexpr int kCells = 32;  // per axis: colour value >> 3

// Bounds are inclusive cell numbers, 0 to 31. colourCount is the number of non-empty cells inside,
// not of pixels.
struct QuantizerBox {
    int rmin, rmax, gmin, gmax, bmin, bmax;
    long long colourCount;
};

struct QuantizerState {
    // 32 planes (red) of 32 x 32 (green, blue) counters; later the inverse-map
    // cache (0 = not computed, else palette index + 1).
    std::vector<uint32_t> histogram;
    // Entries the median cut does not reach stay black.
    BYTE red[256] = {}, green[256] = {}, blue[256] = {};
    // Number of leading palette entries that the nearest-colour search looks at.
    int colours = 0;
    std::vector<QuantizerBox> boxes;
    BYTE rangeLimit[768];

    QuantizerState() : histogram(size_t(kCells) * kCells * kCells, 0) {
        for (int i = 0; i < 768; ++i) rangeLimit[i] = BYTE(i < 256 ? 0 : i < 512 ? i - 256 : 255);
    }
    uint32_t& cell(int r, int g, int b) { return histogram[(size_t(r) * kCells + g) * kCells + b]; }
    // Clamps to 0..255 through the table: -20 reads entry 236 and gives 0, 300 reads entry 556 and
    // gives 255. The index is clamped as well, so no sum of errors can read outside the table.
    BYTE limit(int v) const {
        v += 256;
        return rangeLimit[v < 0 ? 0 : v > 767 ? 767 : v];
    }
};

void BuildColorHistogram(QuantizerState& st, const BITMAPINFO* src, const void* srcBits) {
    DibRows s(src, srcBits);
    int bpp = s.bytesPerPixel();
    DibForEachRow(s, RECT{0, 0, s.width, s.height}, [&](BYTE* p, int) {
        for (int x = 0; x < s.width; ++x, p += bpp) {
            uint32_t& c = st.cell(p[2] >> 3, p[1] >> 3, p[0] >> 3);
            // The count saturates; wrapping to 0 would make a heavily used cell look empty.
            if (c != 0xFFFFFFFFu) ++c;
        }
    });
}

// Shrinks the box to the planes that hold colours (red, then green, then blue,
// each with the bounds already shrunk) and recounts its non-empty cells.
void QuantizerUpdateBox(QuantizerState& st, QuantizerBox& b) {
    auto anyIn = [&](int r0, int r1, int g0, int g1, int b0, int b1) {
        for (int r = r0; r <= r1; ++r)
            for (int g = g0; g <= g1; ++g)
                for (int bl = b0; bl <= b1; ++bl)
                    if (st.cell(r, g, bl)) return true;
        return false;
    };
    for (int r = b.rmin; r <= b.rmax; ++r)
        if (anyIn(r, r, b.gmin, b.gmax, b.bmin, b.bmax)) {
            b.rmin = r;
            break;
        }
    for (int r = b.rmax; r >= b.rmin; --r)
        if (anyIn(r, r, b.gmin, b.gmax, b.bmin, b.bmax)) {
            b.rmax = r;
            break;
        }
    for (int g = b.gmin; g <= b.gmax; ++g)
        if (anyIn(b.rmin, b.rmax, g, g, b.bmin, b.bmax)) {
            b.gmin = g;
            break;
        }
    for (int g = b.gmax; g >= b.gmin; --g)
        if (anyIn(b.rmin, b.rmax, g, g, b.bmin, b.bmax)) {
            b.gmax = g;
            break;
        }
    for (int bl = b.bmin; bl <= b.bmax; ++bl)
        if (anyIn(b.rmin, b.rmax, b.gmin, b.gmax, bl, bl)) {
            b.bmin = bl;
            break;
        }
    for (int bl = b.bmax; bl >= b.bmin; --bl)
        if (anyIn(b.rmin, b.rmax, b.gmin, b.gmax, bl, bl)) {
            b.bmax = bl;
            break;
        }
    long long n = 0;
    for (int r = b.rmin; r <= b.rmax; ++r)
        for (int g = b.gmin; g <= b.gmax; ++g)
            for (int bl = b.bmin; bl <= b.bmax; ++bl)
                if (st.cell(r, g, bl)) ++n;
    b.colourCount = n;
}

// This is the squared diagonal, not a product of sides: extents 3, 4, 0 give 25, so a flat box can
// still be chosen. A single cell gives 0.
long long Volume(const QuantizerBox& b) {
    long long r = b.rmax - b.rmin, g = b.gmax - b.gmin, bl = b.bmax - b.bmin;
    return r * r + g * g + bl * bl;
}

// Returns -1 when no box can be split. Single cells are skipped, and ties go to the earlier box.
int FindBiggestColorPop(const std::vector<QuantizerBox>& boxes) {
    int best = -1;
    long long most = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QuantizerBox& b = boxes[i];
        bool splittable = b.rmin < b.rmax || b.gmin < b.gmax || b.bmin < b.bmax;
        if (splittable && b.colourCount > most) most = b.colourCount, best = int(i);
    }
    return best;
}

int FindBiggestVolume(const std::vector<QuantizerBox>& boxes) {
    int best = -1;
    long long most = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (Volume(boxes[i]) > most) most = Volume(boxes[i]), best = int(i);
    return best;
}

void QuantizerSplitBoxes(QuantizerState& st, int wanted) {
    auto& boxes = st.boxes;
    while (int(boxes.size()) < wanted) {
        // The first half of the splits goes by number of colours, the rest by size: for 256
        // wanted, up to 128 boxes the fullest is split, after that the largest.
        int i = 2 * int(boxes.size()) <= wanted ? FindBiggestColorPop(boxes) : FindBiggestVolume(boxes);
        // Every box is down to one cell or holds no colours, so the palette ends up shorter than
        // wanted.
        if (i < 0) break;
        QuantizerBox b = boxes[size_t(i)];
        int er = b.rmax - b.rmin, eg = b.gmax - b.gmin, eb = b.bmax - b.bmin;
        QuantizerBox n = b;
        // The longest axis is cut. Blue must be strictly longer than both others, and red wins a
        // tie with green.
        if (eb > (er > eg ? er : eg)) {
            int m = (b.bmin + b.bmax) / 2;
            b.bmax = m, n.bmin = m + 1;
        } else if (er >= eg) {
            // The middle goes to the lower half: 0..31 becomes 0..15 and 16..31. As the box was
            // shrunk before, both its end planes hold colours, so neither half is empty.
            int m = (b.rmin + b.rmax) / 2;
            b.rmax = m, n.rmin = m + 1;
        } else {
            int m = (b.gmin + b.gmax) / 2;
            b.gmax = m, n.gmin = m + 1;
        }
        QuantizerUpdateBox(st, b);
        QuantizerUpdateBox(st, n);
        // b is a copy, so the push_back that follows cannot invalidate it.
        boxes[size_t(i)] = b;
        boxes.push_back(n);
    }
}

// Averages the cell centres weighted by pixel count, rounding to nearest. Three pixels in red cell
// 10 (84) and one in cell 12 (100) give (352 + 2) / 4 = 88. Results lie between 4 and 252, so pure
// white becomes 252.
void QuantizerComputeColor(QuantizerState& st, const QuantizerBox& b, int index) {
    unsigned long long n = 0, sr = 0, sg = 0, sb = 0;
    for (int r = b.rmin; r <= b.rmax; ++r)
        for (int g = b.gmin; g <= b.gmax; ++g)
            for (int bl = b.bmin; bl <= b.bmax; ++bl) {
                unsigned long long c = st.cell(r, g, bl);
                n += c;
                sr += c * unsigned(r * 8 + 4);
                sg += c * unsigned(g * 8 + 4);
                sb += c * unsigned(bl * 8 + 4);
            }
    if (!n) return;
    st.red[index] = BYTE((sr + n / 2) / n);
    st.green[index] = BYTE((sg + n / 2) / n);
    st.blue[index] = BYTE((sb + n / 2) / n);
}

// Needs the histogram already filled. A box's position in the list becomes its palette index, and
// colours may end below wanted.
void QuantizerMedianCut(QuantizerState& st, int wanted) {
    st.boxes.clear();
    st.boxes.reserve(size_t(wanted));
    // Starts from the whole cube; the count of 0 is replaced by the update on the next line.
    st.boxes.push_back(QuantizerBox{0, kCells - 1, 0, kCells - 1, 0, kCells - 1, 0});
    QuantizerUpdateBox(st, st.boxes[0]);
    QuantizerSplitBoxes(st, wanted);
    for (size_t i = 0; i < st.boxes.size(); ++i) QuantizerComputeColor(st, st.boxes[i], int(i));
    st.colours = int(st.boxes.size());
    st.boxes.clear();
}

void QuantizerFixedPalette(QuantizerState& st, int count) {
    for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 7; ++g)
            for (int r = 0; r < 6; ++r) {
                // Red runs fastest, then green, then blue; the last cube entry is 5 * 42 + 6 * 6 +
                // 5 = 251, and the four entries left over are filled with white below.
                int i = b * 42 + g * 6 + r;
                st.red[i] = BYTE(Scale255(r, 5));
                st.green[i] = BYTE(Scale255(g, 6));
                st.blue[i] = BYTE(Scale255(b, 5));
            }
    for (int i = 252; i < 256; ++i) st.red[i] = st.green[i] = st.blue[i] = 255;
    st.colours = count;
}

// The palette colours that can be nearest to some cell of the block.
std::vector<int> FindNearestColors(const QuantizerState& st, const int minc[3], const int maxc[3]) {
    std::vector<long long> mind(size_t(st.colours));
    long long bound = -1;
    for (int i = 0; i < st.colours; ++i) {
        const int v[3] = {st.red[i], st.green[i], st.blue[i]};
        long long lo = 0, hi = 0;
        for (int a = 0; a < 3; ++a) {
            int centre = (minc[a] + maxc[a]) / 2;
            long long dn = v[a] < minc[a] ? minc[a] - v[a] : v[a] > maxc[a] ? v[a] - maxc[a] : 0;
            // dn is the distance on this axis to the nearest point of the block and df to the
            // farthest. For a block 4..28, value 40 gives 12 and 36.
            long long df = v[a] <= centre ? maxc[a] - v[a] : v[a] - minc[a];
            lo += dn * dn;
            hi += df * df;
        }
        mind[size_t(i)] = lo;
        // Some colour is within bound of every cell, so one whose nearest distance exceeds it
        // cannot win anywhere. On one axis, with 40 giving bound 1296, value 100 has 72 * 72 =
        // 5184 and is dropped. The colour that sets the bound is itself kept.
        if (bound < 0 || hi < bound) bound = hi;
    }
    std::vector<int> out;
    for (int i = 0; i < st.colours; ++i)
        if (mind[size_t(i)] <= bound) out.push_back(i);
    return out;
}

// best holds the palette index for each of the 4 x 4 x 4 cells, red outermost. Candidates arrive
// in rising order and only a smaller distance replaces, so ties keep the lower index.
void QuantizerFindBestColors(const QuantizerState& st, const int minc[3], const std::vector<int>& candidates,
                             int best[64]) {
    long long dist[64];
    for (int k = 0; k < 64; ++k) dist[k] = -1, best[k] = 0;
    for (int idx : candidates) {
        // Distances stepped by 8 in colour value along blue, then green, then red.
        long long dr0 = minc[0] - st.red[idx], dg0 = minc[1] - st.green[idx], db0 = minc[2] - st.blue[idx];
        for (int ir = 0; ir < 4; ++ir) {
            long long dr = dr0 + 8 * ir;
            for (int ig = 0; ig < 4; ++ig) {
                long long dg = dg0 + 8 * ig;
                long long d = dr * dr + dg * dg + db0 * db0;
                long long db = db0;
                for (int ib = 0; ib < 4; ++ib) {
                    int k = (ir * 4 + ig) * 4 + ib;
                    if (dist[k] < 0 || d < dist[k]) dist[k] = d, best[k] = idx;
                    // With db = -10, 100 becomes 100 - 160 + 64 = 4, the square of -2.
                    d += 16 * db + 64;  // (db + 8)^2 - db^2
                    db += 8;
                }
            }
        }
    }
}

// Works out the whole aligned 4 x 4 x 4 block around the requested cell at once. Red cell 13 gives
// base 12 and centres 100 to 124. The nearest colour is found for cell centres, so all pixel
// values in a cell share one index.
void QuantizerFillInverseMap(QuantizerState& st, int rc, int gc, int bc) {
    int base[3] = {rc & ~3, gc & ~3, bc & ~3};
    int minc[3], maxc[3];
    for (int a = 0; a < 3; ++a) minc[a] = base[a] * 8 + 4, maxc[a] = minc[a] + 24;
    std::vector<int> candidates = FindNearestColors(st, minc, maxc);
    int best[64];
    QuantizerFindBestColors(st, minc, candidates, best);
    for (int ir = 0; ir < 4; ++ir)
        for (int ig = 0; ig < 4; ++ig)
            for (int ib = 0; ib < 4; ++ib)
                st.cell(base[0] + ir, base[1] + ig, base[2] + ib) = uint32_t(best[(ir * 4 + ig) * 4 + ib] + 1);
}

void QuantizerMapPixels(QuantizerState& st, const BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src,
                        const void* srcBits) {
    DibRows s(src, srcBits), d(dst, dstBits);
    int w = s.width, bpp = s.bytesPerPixel();
    // One spare slot at each end takes the error pushed past the row's edges, so the writes to x -
    // 1 and x + 1 need no test.
    std::vector<int> cur(size_t(w + 2) * 3, 0), next(size_t(w + 2) * 3, 0);
    const BYTE* pal[3] = {st.red, st.green, st.blue};
    for (int y = 0; y < s.height; ++y) {
        // Alternate rows run in opposite directions, and the error weights below follow dir.
        int dir = (y % 2 == 0) ? 1 : -1;
        // After the swap this buffer still holds the errors of the row just used, which must not
        // be added again.
        std::fill(next.begin(), next.end(), 0);
        const BYTE* srow = s.row(y);
        BYTE* drow = d.row(y);
        for (int i = 0; i < w; ++i) {
            int x = dir > 0 ? i : w - 1 - i;
            const BYTE* p = srow + ptrdiff_t(x) * bpp;
            const int pix[3] = {p[2], p[1], p[0]};
            int val[3];
            int* in = &cur[size_t(x + 1) * 3];
            // Errors are kept in sixteenths and rounded here: 40 becomes 48 >> 4 = 3.
            for (int c = 0; c < 3; ++c) val[c] = st.limit(pix[c] + ((in[c] + 8) >> 4));
            int rc = val[0] >> 3, gc = val[1] >> 3, bc = val[2] >> 3;
            if (st.cell(rc, gc, bc) == 0) QuantizerFillInverseMap(st, rc, gc, bc);
            int idx = int(st.cell(rc, gc, bc)) - 1;
            drow[x] = BYTE(idx);
            int* ahead = &cur[size_t(x + 1 + dir) * 3];
            int* behindNext = &next[size_t(x + 1 - dir) * 3];
            int* belowNext = &next[size_t(x + 1) * 3];
            int* aheadNext = &next[size_t(x + 1 + dir) * 3];
            for (int c = 0; c < 3; ++c) {
                // The error is taken from the clamped value, so the part cut off by limit is not
                // carried on. The weights 7, 3, 5 and 1 pass on all sixteen sixteenths: e = 10
                // spreads as 70, 30, 50 and 10.
                int e = val[c] - pal[c][idx];
                ahead[c] += 7 * e;
                behindNext[c] += 3 * e;
                belowNext[c] += 5 * e;
                aheadNext[c] += e;
            }
        }
        std::swap(cur, next);
    }
}

// Builds the palette and maps src into dst (8-bit, same size); false on no memory.
bool RunQuantizer(const BITMAPINFO* src, const void* srcBits, bool medianCut, RGBQUAD quads[256], const BITMAPINFO* dst,
                  void* dstBits) {
    try {
        QuantizerState st;
        if (medianCut) {
            BuildColorHistogram(st, src, srcBits);
            QuantizerMedianCut(st, 256);
        } else {
            QuantizerFixedPalette(st, 256);
        }
        // A pixel count left in a cell would be read as a cached palette index plus 1.
        std::fill(st.histogram.begin(), st.histogram.end(), 0);
        QuantizerMapPixels(st, dst, dstBits, src, srcBits);
        for (int i = 0; i < 256; ++i) quads[i] = RGBQUAD{st.blue[i], st.green[i], st.red[i], 0};
        return true;
    } catch (const std::bad_alloc&) {
        // Returning false instead of letting the exception out lets the callers still reach
        // DibFree and GlobalUnlock.
        return false;
    }
}

// The mapping reads three separate bytes per pixel as blue, green, red, which fits only these two
// depths; the fourth byte of 32-bit pixels is ignored.
bool QuantizableSource(const BITMAPINFO* src, const void* srcBits) {
    DibRows s(src, srcBits);
    return s && (s.bitCount == 24 || s.bitCount == 32);
}

}  // namespace

// Rounds i * 255 / d to nearest: Scale255(1, 6) = 258 / 6 = 43. A d of 0 or less gives 0.
int Scale255(int i, int d) { return d > 0 ? (i * 255 + d / 2) / d : 0; }

// The result has a positive height even when the source's is negative. The caller owns the
// returned bitmap.
HBITMAP QuantizeDib(const BITMAPINFO* src, const void* srcBits, BOOL medianCut) {
    if (!QuantizableSource(src, srcBits)) return 0;
    LONG h = src->bmiHeader.biHeight < 0 ? -src->bmiHeader.biHeight : src->bmiHeader.biHeight;
    BITMAPINFO* info = DibCreateInfo(src->bmiHeader.biWidth, h, 8);
    if (!info) return 0;
    void* bits = nullptr;
    GdiObject bitmap(DibCreateSection(info, &bits));
    RGBQUAD quads[256];
    const bool quantised = bitmap && bits && RunQuantizer(src, srcBits, medianCut != 0, quads, info, bits);
    // Freed before the test so that both outcomes release it.
    DibFree(info);
    if (!quantised) return 0;
    OwnedDC dc(CreateCompatibleDC(0));
    {
        // SetDIBColorTable works on the bitmap selected into the DC, and the palette is known only
        // after quantising. The inner scope ends the selection before the handle is given away.
        SelectedObject use(dc.Get(), bitmap.Get());
        SetDIBColorTable(dc.Get(), 0, 256, quads);
    }
    return bitmap.Release();
}

// The source is freed only when freeSource is set and a result exists; after a failure it still
// belongs to the caller.
HGLOBAL QuantizeGlobalDib(HGLOBAL src, BOOL medianCut, BOOL freeSource) {
    auto* info = static_cast<const BITMAPINFO*>(GlobalLock(src));
    if (!info) return 0;
    HGLOBAL out = 0;
    // The bits follow the source's whole info block; a block too small for its
    // header's promise is refused.
    if (GlobalSize(src) >= sizeof(BITMAPINFOHEADER) && GlobalSize(src) >= DibTotalSize(info) &&
        QuantizableSource(info, DibBits(info))) {
        LONG w = info->bmiHeader.biWidth;
        LONG h = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
        BITMAPINFOHEADER hdr;
        DWORD image = DibInitHeader(&hdr, w, h, 8);
        GlobalMemory made(GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE,
                                      sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + image));
        bool quantised = false;
        if (GlobalLockScope<BITMAPINFO> dst{made.Get()}) {
            // The header has to be in place before DibColorTable and DibBits are asked where the
            // table and pixels lie. The palette is then written straight into the new block.
            dst.Get()->bmiHeader = hdr;
            quantised = RunQuantizer(info, DibBits(info), medianCut != 0, DibColorTable(dst.Get()), dst.Get(),
                                     DibBits(dst.Get()));
        }
        if (quantised) out = made.Release();
    }
    // The lock is dropped on both outcomes, and before the block may be freed.
    GlobalUnlock(src);
    if (out && freeSource) GlobalFree(src);
    return out;
}
