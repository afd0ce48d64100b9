// HALFTONE and nearest plans along one axis: the source pixels and weights
// of each destination index, cached per geometry, and what the row loops
// derive from them (taps in drawing order, runs across a rectangle).
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/win32/gdi_blit_parts.h"

namespace orvo::gdi::blit {
namespace {

// The taps of one destination pixel, normalised to kOne. Rounding the running
// sum keeps the error of every partial sum under one unit, so no tap drifts
// however many there are; taps left with no weight are dropped.
void AppendNormalized(const std::vector<std::pair<int, double>>& taps, Weights& w) {
    double total = 0;
    for (const auto& t : taps) total += t.second;
    if (!(total > 0)) return;
    double run = 0;
    uint32_t prev = 0;
    for (size_t k = 0; k < taps.size(); ++k) {
        run += taps[k].second;
        uint32_t cur = k + 1 == taps.size()
                           ? kOne
                           : uint32_t(std::clamp<double>(std::floor(run / total * kOne + 0.5), prev, kOne));
        if (cur > prev) w.items.push_back({taps[k].first, cur - prev});
        prev = cur;
    }
}

// A reduction further than this averages this many evenly spaced source
// pixels per destination pixel, not all of them: a client's 10-million-row
// image drawn in a small view would otherwise need a weight (and a read) for
// every row.
constexpr int kMostTaps = 256;

// Per destination index lo..hi (of dn): the source pixels and weights along
// one axis. Only the visible indexes are computed, so a huge destination
// costs nothing beyond what is drawn.
void AxisWeights(int dn, int lo, int hi, double s0, double sn, int srcLimit, bool halftone, Weights& w) {
    size_t n = size_t(hi - lo + 1);
    w.first.assign(n, 0);
    w.count.assign(n, 0);
    w.items.clear();
    w.sampled = false;
    double scale = sn / dn;  // source pixels per destination pixel
    // One tap per pixel when not averaging; about a source pixel's worth when
    // reducing, and never more than the source has (a huge source rectangle
    // over a small image asks for no more memory than the image gives taps).
    const double estimate =
        halftone ? double(n) * (std::min(std::ceil(std::abs(scale)), double(kMostTaps)) + 2) : double(n);
    const double most = 2.0 * double(n) + double(std::max(srcLimit, 0));
    w.items.reserve(size_t(estimate < most ? estimate : most));
    std::vector<std::pair<int, double>> taps;
    for (int i = lo; i <= hi; ++i) {
        w.first[size_t(i - lo)] = int(w.items.size());
        taps.clear();
        if (!halftone) {
            // Off the source is off it however far: -1 or srcLimit.
            const int s = int(std::clamp(std::floor(s0 + (i + 0.5) * scale), -1.0, double(srcLimit)));
            w.items.push_back({s, kOne});
        } else if (std::abs(scale) <= 1.0) {
            double c = s0 + (i + 0.5) * scale - 0.5;
            int a = int(std::floor(c));
            double f = c - a;
            int s1 = std::clamp(a, 0, srcLimit - 1), s2 = std::clamp(a + 1, 0, srcLimit - 1);
            taps.push_back({s1, 1 - f});
            taps.push_back({s2, f});
        } else {
            double u0 = s0 + i * scale, u1 = s0 + (i + 1) * scale;
            if (u0 > u1) std::swap(u0, u1);
            // Only the pixels the source has; a larger rectangle adds nothing.
            const int a = int(std::clamp(std::floor(u0), 0.0, double(srcLimit)));
            const int b = int(std::clamp(std::ceil(u1), 0.0, double(srcLimit)));
            if (b - a > kMostTaps) {
                // Sample k sits at the middle of the k-th of kMostTaps equal parts.
                const int64_t span = int64_t(b) - a;
                w.sampled = true;
                for (int k = 0; k < kMostTaps; ++k)
                    taps.push_back({a + int((2 * k + 1) * span / (2 * kMostTaps)), 1.0});
            } else {
                for (int s = a; s < b; ++s) {
                    double cover = std::min<double>(s + 1, u1) - std::max<double>(s, u0);
                    if (cover > 0) taps.push_back({std::clamp(s, 0, srcLimit - 1), cover});
                }
            }
        }
        if (halftone) AppendNormalized(taps, w);
        w.count[size_t(i - lo)] = int(w.items.size()) - w.first[size_t(i - lo)];
    }
}

}  // namespace

// The plans of the last few geometries, per thread: a grid paints many cells
// of one size from frames of one size. The weights depend on nothing else.
// The least recently used goes first: the strips of partial repaints come and
// go while the rows across of the same few controls stay. A plan stays alive
// while a caller holds it, evicted or not.
std::shared_ptr<AxisPlan> CachedAxisPlan(int dn, int lo, int hi, double s0, double sn, int srcLimit, bool halftone) {
    struct Entry {
        int dn = 0, lo = 0, hi = -1;
        double s0 = 0, sn = 0;
        int srcLimit = 0;
        bool halftone = false;
        std::shared_ptr<AxisPlan> plan;
        uint64_t used = 0;  // 0: empty
    };
    thread_local std::array<Entry, 8> memo;
    thread_local uint64_t clock = 0;
    Entry* oldest = &memo[0];
    for (Entry& e : memo) {
        if (e.used && e.dn == dn && e.lo == lo && e.hi == hi && e.s0 == s0 && e.sn == sn && e.srcLimit == srcLimit &&
            e.halftone == halftone) {
            e.used = ++clock;
            return e.plan;
        }
        if (e.used < oldest->used) oldest = &e;
    }
    auto plan = std::make_shared<AxisPlan>();
    AxisWeights(dn, lo, hi, s0, sn, srcLimit, halftone, plan->w);
    *oldest = Entry{dn, lo, hi, s0, sn, srcLimit, halftone, plan, ++clock};
    return plan;
}

// The taps of a plan's visible indexes in drawing order: index k of n is
// weight index k, or n - 1 - k when mirrored.
const AxisTaps& PlanTaps(AxisPlan& p, bool mirror, int limit) {
    std::shared_ptr<const AxisTaps>& slot = p.taps[mirror ? 1 : 0];
    if (slot) return *slot;
    auto t = std::make_shared<AxisTaps>();
    const Weights& w = p.w;
    const int n = int(w.first.size());
    t->first.resize(size_t(n));
    t->count.resize(size_t(n));
    t->taps.reserve(w.items.size());
    for (int k = 0; k < n; ++k) {
        const int i = mirror ? n - 1 - k : k;
        t->first[size_t(k)] = int(t->taps.size());
        for (int c = 0; c < w.count[size_t(i)]; ++c) {
            const auto& item = w.items[size_t(w.first[size_t(i)] + c)];
            if (item.first >= 0 && item.first < limit) t->taps.push_back(item);
        }
        t->count[size_t(k)] = int(t->taps.size()) - t->first[size_t(k)];
    }
    slot = t;
    return *slot;
}

// One pixel's slots at byte offset 2 * (column - base); false when they do not fit.
bool TapRuns::FillSlots(size_t k, int base, int most, uint8_t* pickOut, int16_t* wOut, int reach) const {
    int used = 0;
    uint32_t total = 0;
    for (int o = 0; o < width; ++o) {
        uint32_t left = w[k * size_t(width) + size_t(o)];
        total += left;
        const int at = start[k] + o - base;
        if (left && (at < 0 || at >= reach)) return false;
        for (; left > 0; ++used) {
            if (used == most) return false;
            const uint32_t part = std::min<uint32_t>(left, 0x7FFF);
            pickOut[2 * used] = uint8_t(2 * at);
            pickOut[2 * used + 1] = uint8_t(2 * at + 1);
            wOut[used] = int16_t(part);
            left -= part;
        }
    }
    return total == kOne;
}

void TapRuns::BuildSlots() {
    // Whole groups of eight, and when the row ends inside one, a last
    // group of its last eight pixels (the kernel keeps only the new ones).
    const size_t pixels = start.size(), whole = pixels / 8;
    const size_t groups = whole + (pixels % 8 && pixels > 8 ? 1 : 0);
    slotPixels = 0;
    for (const int per : {2, 1}) {
        const size_t units = groups * 8 / size_t(per);
        slotBase.assign(units, 0);
        slotPick.assign(units * 16, 0);
        slotW.assign(units * 8, 0);
        bool fits = true;
        for (size_t g = 0; g < groups && fits; ++g) {
            const size_t perGroup = 8 / size_t(per);
            for (size_t u = 0; u < perGroup && fits; ++u) {
                // Load order: units u and u + perGroup / 2 side by side.
                const size_t at = g * perGroup + (u < perGroup / 2 ? 2 * u : 2 * (u - perGroup / 2) + 1);
                const size_t k = (g < whole ? 8 * g : pixels - 8) + u * size_t(per);
                int base = start[k];
                for (int i = 1; i < per; ++i) base = std::min(base, start[k + size_t(i)]);
                slotBase[at] = base;
                const int most = 8 / per;
                for (int i = 0; i < per && fits; ++i)
                    fits = FillSlots(k + size_t(i), base, most, &slotPick[16 * at + size_t(2 * most * i)],
                                     &slotW[8 * at + size_t(most * i)]);
            }
        }
        if (fits) {
            slotPixels = per;
            BuildWideSlots();
            return;
        }
    }
}

void TapRuns::BuildWideSlots() {
    const size_t groups = start.size() / 16;
    const int most = 8 / slotPixels;
    wideSlotBase.assign(groups, -1);
    wideSlotIndex.assign(groups * 16 * size_t(most), 0);
    wideSlotW.assign(groups * 16 * size_t(most), 0);
    std::vector<uint8_t> pickBytes(size_t(most) * 2);
    for (size_t g = 0; g < groups; ++g) {
        const int base = *std::min_element(start.begin() + ptrdiff_t(16 * g), start.begin() + ptrdiff_t(16 * g + 16));
        bool fits = true;
        for (size_t i = 0; i < 16 && fits; ++i) {
            const size_t k = 16 * g + i, at = k * size_t(most);
            std::fill(pickBytes.begin(), pickBytes.end(), 0);
            fits = FillSlots(k, base, most, pickBytes.data(), &wideSlotW[at], 64);
            for (int u = 0; u < most; ++u) wideSlotIndex[at + size_t(u)] = uint16_t(pickBytes[2 * size_t(u)] / 2);
        }
        if (fits) wideSlotBase[g] = base;
    }
}

void TapRuns::Build(const std::pair<int, uint32_t>* hx, const int* xFirst, const int* xCount, int left, int right,
                    int c0) {
    int n = 0;
    for (int x = left; x <= right; ++x) n = std::max(n, xCount[x]);
    width = n < 1 || n > 8 ? 0 : n <= 2 ? 2 : n <= 4 ? 4 : 8;
    if (!width) return;
    start.assign(size_t(right - left + 1), 0);
    w.assign(start.size() * size_t(width), 0);
    for (int x = left; x <= right; ++x) {
        const std::pair<int, uint32_t>* t = hx + xFirst[x];
        const size_t k = size_t(x - left);
        start[k] = xCount[x] ? t[0].first - c0 : 0;
        // An edge pixel's two taps may be the same clamped column: one
        // weight, their sum (the same integers summed).
        int last = -1;
        for (int c = 0; c < xCount[x]; ++c) {
            const int off = t[c].first - c0 - start[k];
            if ((off != last && off != last + 1) || off >= width) {
                width = 0;
                return;
            }
            w[k * size_t(width) + size_t(off)] += t[c].second;
            last = off;
        }
    }
    if (width != 2) {
        BuildSlots();
        return;
    }
    const size_t pixels = start.size(), blocks = pixels / 8;
    first.resize(pixels);
    second.resize(pixels);
    lerp = true;
    for (size_t k = 0; k < pixels; ++k) {
        first[k] = w[2 * k];
        second[k] = w[2 * k + 1];
        lerp = lerp && first[k] + second[k] == kOne && second[k] < kOne;
    }
    blockBase.assign(blocks, -1);
    blockOff.assign(blocks * 8, 0);
    for (size_t b = 0; b < blocks; ++b) {
        const int* s = start.data() + 8 * b;
        const int lo = *std::min_element(s, s + 8), hi = *std::max_element(s, s + 8);
        if (hi - lo > 7) continue;
        blockBase[b] = lo;
        for (size_t i = 0; i < 8; ++i) blockOff[8 * b + i] = s[i] - lo;
    }
    if (!lerp) return;
    // Thirty-two pixels' columns and the next ones within 64 from the group's lowest start.
    const size_t groups = pixels / 32;
    wideBase.assign(groups, -1);
    wideIndex.assign(groups * 32, 0);
    for (size_t g = 0; g < groups; ++g) {
        const int* s = start.data() + 32 * g;
        const int lo = *std::min_element(s, s + 32), hi = *std::max_element(s, s + 32);
        if (hi - lo > 62) continue;
        wideBase[g] = lo;
        for (size_t i = 0; i < 32; ++i) wideIndex[32 * g + i] = uint16_t(s[i] - lo);
    }
    pick.resize(pixels * 2);
    second16.resize(pixels);
    for (size_t k = 0; k < pixels; ++k) {
        const int o = k < blocks * 8 ? blockOff[k] : 0;
        pick[2 * k] = uint8_t(2 * o);
        pick[2 * k + 1] = uint8_t(2 * o + 1);
        second16[k] = uint16_t(second[k]);
    }
}

// A rectangle's source columns and (with runs) its runs across, from the
// plan when it has them. left and right count from the visible left; x from
// the destination's.
const AxisPlan::Runs& PlanRuns(AxisPlan& p, bool mirror, int left, int right, bool runs,
                               const std::pair<int, uint32_t>* hx, const int* xFirst, const int* xCount, int x) {
    for (const AxisPlan::Runs& r : p.runs)
        if (r.mirror == mirror && r.left == left && r.right == right && (r.runs || !runs)) return r;
    AxisPlan::Runs r;
    r.mirror = mirror;
    r.left = left;
    r.right = right;
    r.c0 = INT32_MAX;
    for (int i = x; i <= x + right - left; ++i)
        for (int t = 0; t < xCount[i]; ++t) {
            r.c0 = std::min(r.c0, hx[xFirst[i] + t].first);
            r.c1 = std::max(r.c1, hx[xFirst[i] + t].first);
        }
    if (runs && r.c1 >= r.c0) {
        auto built = std::make_shared<TapRuns>();
        built->Build(hx, xFirst, xCount, x, x + right - left, r.c0);
        r.runs = built;
    }
    if (p.runs.size() >= 4) p.runs.erase(p.runs.begin());
    p.runs.push_back(r);
    return p.runs.back();
}

}  // namespace orvo::gdi::blit
