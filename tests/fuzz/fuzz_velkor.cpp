// The localizer calculator on any image data a CD's exam may give it: each
// input line is one image's record, fields split by '|' (image, frame and
// series UIDs, localizer flag, position, orientation, spacing, width, height,
// referenced images). After the calculation every question the viewer may
// ask is asked, in range and out of it; none may crash.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "velkor/ScoutCalc.h"

namespace {

// Starts with one empty piece, so even empty text yields an element and n separators yield n + 1:
// "a||b" becomes "a", "", "b". Taking element 0 of a result therefore needs no check.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == by) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Looks at the first seven characters only, sign included, so the result stays within 9999999 and
// fits a LONG. Characters that are not digits are skipped: "-1x2" gives -12, and empty text gives
// 0.
long Number(const std::string& s) {
    long v = 0;
    for (char c : s.substr(0, 7))
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    return s.rfind('-', 0) == 0 ? -v : v;
}

void Drop(SAFEARRAY* a) {
    if (a) SafeArrayDestroy(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IScoutCalc* calc = nullptr;
    if (FAILED(velkor::ScoutCalc::Create(IID_IScoutCalc, reinterpret_cast<void**>(&calc))) || !calc) return 0;
    std::vector<std::string> lines = Split(std::string(reinterpret_cast<const char*>(data), size), '\n');
    // Bounds the pair loop below: 24 lines make 27 values for each index, 729 pairs at most.
    if (lines.size() > 24) lines.resize(24);
    for (const std::string& line : lines) {
        std::vector<std::string> f = Split(line, '|');
        // A short record gets empty strings for its missing fields, so f[9] exists for every line;
        // surplus fields are dropped.
        f.resize(10);
        orvo::com::Bstr image(Wide(f[0])), frame(Wide(f[1])), series(Wide(f[2])), position(Wide(f[4])),
            orientation(Wide(f[5])), spacing(Wide(f[6])), refs(Wide(f[9]));
        calc->AddImageDataList(image.Get(), frame.Get(), series.Get(), f[3] == "1" ? VARIANT_TRUE : VARIANT_FALSE,
                               position.Get(), orientation.Get(), spacing.Get(), LONG(Number(f[7])), LONG(Number(f[8])),
                               refs.Get());
    }
    // Runs once all records are in, because the questions below are about the calculated results.
    calc->RecalculateImageDataList();
    const LONG n = LONG(lines.size());
    // Runs from below zero to past n, so both ends are overstepped whether an index counts from 0
    // or from 1.
    for (LONG i = -1; i <= n + 1; ++i) {
        for (LONG j = -1; j <= n + 1; ++j) {
            // Reset to null for each question, so Drop frees nothing left over from an earlier
            // one.
            SAFEARRAY* line = nullptr;
            calc->GetIntersectionLine(i, j, &line);
            Drop(line);
            LONG index = 0;
            calc->IndexInLocalizer(i, j, &index);
        }
        SAFEARRAY *locs = nullptr, *places = nullptr, *members = nullptr;
        calc->ImageLocalizers(i, &locs, &places);
        Drop(locs);
        Drop(places);
        LONG s = 0;
        calc->ImageSeries(i, &s);
        calc->SeriesMembers(s, &members);
        Drop(members);
        LocalizersFoundBy how{};
        calc->LocalizerSearchMethod(i, &how);
        LONG count = 0;
        calc->LocalizerCount(i, &count);
        // The cap of 64 bounds the work whatever count is reported; up to that cap, k == count
        // asks one past the last zero-based entry.
        for (LONG k = -1; k <= std::min<LONG>(count, 64); ++k) {
            SAFEARRAY *ends = nullptr, *corners = nullptr;
            LONG img = 0;
            calc->GetSingleLine(i, k, &img, &ends);
            calc->GetLine(i, k, &img, &corners);
            Drop(ends);
            Drop(corners);
        }
    }
    SAFEARRAY* all = nullptr;
    calc->Localizers(&all);
    Drop(all);
    if (n > 0) {
        orvo::com::Bstr first(Wide(Split(lines[0], '|')[0]));
        calc->RemoveImageDataList(first.Get());
        calc->RecalculateImageDataList();
        SAFEARRAY* line = nullptr;
        // n is still the count from before the removal, so the question uses an index that may no
        // longer exist.
        calc->GetIntersectionLine(1, n, &line);
        Drop(line);
    }
    calc->Release();
    return 0;
}
