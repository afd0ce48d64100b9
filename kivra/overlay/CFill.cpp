/*
 * Fills an area of an image outward from a seed pixel and turns the resulting runs into a corner
 * outline. Fill takes the seed's value as reference, fills its run, then walks up and down row by
 * row, queueing a walk back wherever a run reaches past its parent. A one-bit mask shared by the
 * steps records filled pixels, so none is counted twice. The subclasses supply only the comparison
 * with the reference. BuildOutline works on the finished runs alone.
 */
#include "kivra/overlay/CFill.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "kivra/overlay/COutline.h"
#include "platform/win32/dib_stride.h"

CFill::CFill(const BITMAPINFOHEADER* header, const void* bits, int32_t tolerance)
    : header_(header), tolerance_(tolerance), bits_(static_cast<const uint8_t*>(bits)) {
    // With an unusable header or no bits the width stays 0, which makes Fill return 0 before it
    // touches a row.
    if (header && bits && header->biWidth > 0 && header->biHeight != 0) {
        width_ = header->biWidth;
        height_ = std::abs(header->biHeight);
        maskStride_ = int32_t(orvo::DibRowStride(width_, 1));
        pixelStride_ = int32_t(orvo::DibRowStride(width_, header->biBitCount));
        mask_.assign(size_t(maskStride_) * size_t(height_), 0);
    }
}

// With a positive height of 10, image row 0 is DIB row 9; a negative height means the rows are
// already stored top-down.
const uint8_t* CFill::PixelRow(int32_t y) const {
    const int32_t dibRow = header_->biHeight > 0 ? height_ - y - 1 : y;
    return bits_ + size_t(dibRow) * size_t(pixelStride_);
}

// Points a slot at one row of both mask and pixels; this must precede Matches or Mark on that
// slot.
void CFill::SetRow(int slot, int32_t y) {
    const int32_t dibRow = header_->biHeight > 0 ? height_ - y - 1 : y;
    slots_[slot].mask = mask_.data() + size_t(dibRow) * size_t(maskStride_);
    slots_[slot].pixels = PixelRow(y);
}

// Expects slot 0 on this row and x already matched, as x is marked untested. Filling columns 3 to
// 6 gives left 2, right 7 and length 7 - 2 - 1 = 4.
void CFill::FillRun(int32_t x, int32_t row, int32_t& left, int32_t& right, int32_t& count) {
    Mark(0, x);
    ++count;
    left = x - 1;
    while (left >= 0 && Matches(0, left)) Mark(0, left--), ++count;
    right = x + 1;
    while (right < width_ && Matches(0, right)) Mark(0, right++), ++count;
    runs_.emplace_back(left + 1, row, right - left - 1);
}

// Uses slot 1 so that slot 0 stays on the row being filled; both ends are inclusive.
bool CFill::AnyMatch(int32_t row, int32_t from, int32_t to) {
    SetRow(1, row);
    for (int32_t x = from; x <= to; ++x)
        if (Matches(1, x)) return true;
    return false;
}

// Mask and runs are not reset here, so a second call skips pixels filled earlier and appends its
// runs to the same list.
int32_t CFill::Fill(int32_t x, int32_t y) {
    if (width_ == 0 || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // The reference must be set before the first Matches, which compares against it.
    SetReference(x, y);
    SetRow(0, y);
    if (!Matches(0, x)) return 0;
    int32_t count = 0, l = 0, r = 0;
    FillRun(x, y, l, r, count);
    std::deque<Segment> queue{{l, y - 1, r, -1}, {l, y + 1, r, +1}};
    // Parent runs of the current row and the runs found for the next: two
    // alternating vectors, so walking a direction needs no queue traffic.
    std::vector<std::pair<int32_t, int32_t>> parents, found;
    parents.reserve(128);
    found.reserve(128);
    while (!queue.empty()) {
        Segment seg = queue.front();
        queue.pop_front();
        if (seg.row < 0 || seg.row >= height_) continue;
        parents.assign(1, {seg.left, seg.right});
        // Every parent run queued for this row is handled together.
        while (!queue.empty() && queue.front().row == seg.row) {
            parents.emplace_back(queue.front().left, queue.front().right);
            queue.pop_front();
        }
        const int32_t dir = seg.direction;
        for (int32_t row = seg.row;;) {
            found.clear();
            const int32_t behind = row - dir;
            SetRow(0, row);
            for (auto [pl, pr] : parents) {
                // Only columns directly next to the parent run are tried, which keeps the fill
                // 4-connected; diagonal neighbours are not followed.
                for (int32_t px = pl + 1; px <= pr - 1; ++px) {
                    if (!Matches(0, px)) continue;
                    int32_t nl, nr;
                    FillRun(px, row, nl, nr, count);
                    found.emplace_back(nl, nr);
                    // Where the run reaches past its parent, the row behind may
                    // hold more of the area: walk it back the other way.
                    if (behind >= 0 && behind < height_) {
                        // For a parent over columns 4 to 6 (pl 3, pr 7) and a run over 1 to 9 (nl
                        // 0, nr 10), columns 1 to 2 and 8 to 9 behind are tested. Testing first
                        // keeps segments without work out of the queue.
                        if (nl < pl - 1 && AnyMatch(behind, nl + 1, pl - 1)) queue.push_back({nl, behind, pl, -dir});
                        if (nr > pr + 1 && AnyMatch(behind, pr + 1, nr - 1)) queue.push_back({pr, behind, nr, -dir});
                    }
                    // Column nr ended the run or lies outside the image, so the scan resumes after
                    // it.
                    px = nr;
                }
            }
            if (found.empty()) break;
            row += dir;
            if (row < 0 || row >= height_) break;
            parents.swap(found);
        }
    }
    return count;
}

// The comparison is strict: reference 100 with tolerance 10 accepts 91 to 109, and tolerance 0
// accepts nothing, not even the seed.
bool CFillGray::Matches(int slot, int32_t x) {
    return !InMask(slot, x) && std::abs(reference_ - int32_t(Pixels(slot)[x])) < tolerance_;
}

void CFillGray::SetReference(int32_t x, int32_t y) { reference_ = PixelRow(y)[x]; }

// The low byte comes first; bytes FF FF read as -1 when signed and 65535 otherwise.
int32_t CFillGray16::Value(const uint8_t* row, int32_t x) const {
    const uint16_t v = uint16_t(row[2 * x] | (row[2 * x + 1] << 8));
    return signed_ ? int32_t(int16_t(v)) : int32_t(v);
}

bool CFillGray16::Matches(int slot, int32_t x) {
    return !InMask(slot, x) && std::abs(reference_ - Value(Pixels(slot), x)) < tolerance_;
}

void CFillGray16::SetReference(int32_t x, int32_t y) { reference_ = Value(PixelRow(y), x); }

// Colours are compared, not indexes, so different entries of equal colour match even at tolerance
// 0.
bool CFillPalette::Matches(int slot, int32_t x) {
    if (InMask(slot, x)) return false;
    const uint8_t index = Pixels(slot)[x];
    // A pixel beyond the colour table has no colour to compare.
    if (index >= count_) return false;
    const RGBQUAD& c = colours_[index];
    return std::abs(int(c.rgbRed) - int(reference_.rgbRed)) <= tolerance_ &&
           std::abs(int(c.rgbGreen) - int(reference_.rgbGreen)) <= tolerance_ &&
           std::abs(int(c.rgbBlue) - int(reference_.rgbBlue)) <= tolerance_;
}

void CFillPalette::SetReference(int32_t x, int32_t y) {
    const uint8_t index = PixelRow(y)[x];
    reference_ = index < count_ ? colours_[index] : RGBQUAD{};
}

bool CFillBGR::Matches(int slot, int32_t x) {
    if (InMask(slot, x)) return false;
    // The pixel step is virtual, so 32-bit pixels share this code and their fourth byte is
    // skipped.
    const uint8_t* p = Pixels(slot) + size_t(x) * size_t(BytesPerPixel());
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(p[i]) - int(reference_[i])) > tolerance_) return false;
    return true;
}

void CFillBGR::SetReference(int32_t x, int32_t y) {
    const uint8_t* p = PixelRow(y) + size_t(x) * size_t(BytesPerPixel());
    std::copy(p, p + 3, reference_);
}

int32_t BuildOutline(const std::vector<CScanline>& runs, std::vector<POINT>& points) {
    if (runs.empty()) return 0;
    int32_t minX = runs[0].x, minY = runs[0].y, maxX = runs[0].x + runs[0].length - 1, maxY = runs[0].y;
    for (const CScanline& s : runs) {
        minX = std::min(minX, s.x);
        minY = std::min(minY, s.y);
        maxX = std::max(maxX, s.x + s.length - 1);
        maxY = std::max(maxY, s.y);
    }
    // Columns 5 to 9 give a width of 14: five used, nine left blank on the right; the rows get the
    // same blank margin at the bottom.
    const int32_t w = maxX - minX + 10, h = maxY - minY + 10;
    const int32_t stride = int32_t(orvo::DibRowStride(w, 8));
    // An 8-bit mask, bottom-up like a DIB: 255 where the runs are.
    std::vector<uint8_t> bits(size_t(stride) * size_t(h), 0);
    for (const CScanline& s : runs) {
        uint8_t* row = bits.data() + size_t(h - 1 - (s.y - minY)) * size_t(stride);
        std::fill(row + (s.x - minX), row + (s.x - minX) + s.length, uint8_t(255));
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 8;
    const uint8_t* top = bits.data() + size_t(h - 1) * size_t(stride);
    // The topmost row holds at least one run, so its first set pixel serves as the starting point.
    int32_t startX = 0;
    while (startX < w && top[startX] == 0) ++startX;
    COutline outline(&header, bits.data());
    outline.TraceOutline(startX, 0);
    // Move codes turn in steps of 45 degrees: 0 is right, 2 up, 4 left, 6 down, with y growing
    // downwards.
    static constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    const size_t before = points.size();
    POINT at{minX + startX, minY};
    points.push_back(at);
    const std::vector<uint8_t>& moves = outline.GetMoves();
    // Only the corners: a position is kept where the direction changes.
    for (size_t i = 0; i < moves.size(); ++i) {
        // Moves 0, 0, 6, 6 from (3, 2) keep (3, 2) and (5, 2); the position after the last move is
        // not added.
        if (i > 0 && moves[i] != moves[i - 1]) points.push_back(at);
        at.x += kDx[moves[i] & 7];
        at.y += kDy[moves[i] & 7];
    }
    return int32_t(points.size() - before);
}
