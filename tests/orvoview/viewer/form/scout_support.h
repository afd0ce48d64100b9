// Fakes for the localizer-lines tests: a calculator that records every call
// and answers from tables, and a localizer control that records what is done to it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/KivraScope.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/form/ScoutCalc.h"
#include "orvoview/viewer/form/clsScoutView.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winreg.h"

namespace scout_test {

using orvoview::String;
using Ints = std::vector<int32_t>;

using orvo_test::RegisterComServer;

// A registry store and a log folder of a test's own under root, for the COM
// servers it registers; both go back to the defaults after.
class ComScope {
public:
    // Sets process-wide state, so only one scope should be alive at a time, and it has to outlive
    // the servers registered under it.
    explicit ComScope(const std::filesystem::path& root) {
        std::filesystem::create_directories(root / "registry");
        std::filesystem::create_directories(root / "log");
        ::setenv("ORVO_REGISTRY_DIR", (root / "registry").c_str(), 1);
        // Must come after the variable is set, so that the registry is taken from the new folder
        // before a server is registered.
        orvo::ReloadRegistry();
        orvoview::SetLogFolder((root / "log").string());
        CoInitialize(nullptr);
    }
    ~ComScope() {
        orvoview::SetLogFolder("");
        ::unsetenv("ORVO_REGISTRY_DIR");
        // Reloaded only once the variable is gone; the other way round the registry would be read
        // from the test's folder again.
        orvo::ReloadRegistry();
    }
    // A copy's destructor would reset the registry and log folder while the first scope is still
    // in use.
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

// Cuts each 16-bit unit down to a char, which keeps ASCII text such as UIDs and numbers intact but
// not other characters.
inline std::string Narrow(const String& s) { return std::string(s.begin(), s.end()); }

// {1, 2, 3} becomes "1,2,3", and an empty list becomes an empty string.
inline std::string Join(const Ints& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
    return out;
}

// Each override writes its call as text before it answers, so a call that ends in an error is on
// record too. The answers come from the public tables, which a test fills beforehand; nothing is
// computed from the image data added.
class RecordingCalc : public orvoview::viewer::IScoutCalc {
public:
    void RemoveImageDataList() override { calls.push_back("RemoveImageDataList"); }
    void AddImageDataList(const String& imageUID, const String& frameUID, const String& seriesUID, int16_t isLocalizer,
                          const String& position, const String& orientation, const String& spacing, int32_t width,
                          int32_t height, const String& refImages) override {
        // The ten arguments are joined by bars, and an empty one still leaves its bar, so the
        // fields keep their places in the text.
        calls.push_back("AddImageDataList " + Narrow(imageUID) + "|" + Narrow(frameUID) + "|" + Narrow(seriesUID) +
                        "|" + std::to_string(isLocalizer) + "|" + Narrow(position) + "|" + Narrow(orientation) + "|" +
                        Narrow(spacing) + "|" + std::to_string(width) + "|" + std::to_string(height) + "|" +
                        Narrow(refImages));
        // The localizer flag once more as a number, one entry per image added; RemoveImageDataList
        // does not empty this list.
        flags.push_back(isLocalizer);
    }
    void RecalculateImageDataList() override { calls.push_back("RecalculateImageDataList"); }
    Ints Localizers() override {
        calls.push_back("Localizers");
        return localizers;
    }
    int32_t LocalizerCount(int32_t loc) override {
        calls.push_back("LocalizerCount " + std::to_string(loc));
        auto it = counts.find(loc);
        return it == counts.end() ? 0 : it->second;
    }
    void ImageLocalizers(int32_t image, Ints& locs, Ints& positions) override {
        calls.push_back("ImageLocalizers " + std::to_string(image));
        auto it = imageLocs.find(image);
        // Both lists are overwritten for an unknown image as well, so nothing from a caller's
        // earlier query is left in them.
        locs = it == imageLocs.end() ? Ints{} : it->second.first;
        positions = it == imageLocs.end() ? Ints{} : it->second.second;
    }
    int32_t GetSingleLine(int32_t loc, int32_t index, Ints& line) override {
        calls.push_back("GetSingleLine " + std::to_string(loc) + " " + std::to_string(index));
        auto it = lines.find({loc, index});
        // An entry that was not set up raises error 5 and leaves the caller's line as it was,
        // whereas LocalizerCount answers 0 for an unknown localizer.
        if (it == lines.end()) orvo::forms::Raise(5, u"Velkor.ScoutCalc.1");
        // An entry pairs the image with its line: the line goes out through the parameter, the
        // image index is the return value.
        line = it->second.second;
        return it->second.first;
    }
    int32_t ImageSeries(int32_t image) override {
        calls.push_back("ImageSeries " + std::to_string(image));
        // An image without an entry reads as series 0, because indexing the map adds it with that
        // value; SeriesMembers gives an empty list in the same way.
        return series[image];
    }
    Ints SeriesMembers(int32_t s) override {
        calls.push_back("SeriesMembers " + std::to_string(s));
        return members[s];
    }
    int32_t IndexInLocalizer(int32_t image, int32_t loc) override {
        calls.push_back("IndexInLocalizer " + std::to_string(image) + " " + std::to_string(loc));
        // Looks the lines table up backwards: after Line(0, 4, 7, ...), image 7 in localizer 0
        // gives 4. The map is sorted, so the lowest index wins if an image is listed twice; -1
        // means not listed.
        for (const auto& [key, value] : lines)
            if (key.first == loc && value.first == image) return key.second;
        return -1;
    }
    Ints GetIntersectionLine(int32_t forslice, int32_t withslice) override {
        calls.push_back("GetIntersectionLine " + std::to_string(forslice) + " " + std::to_string(withslice));
        // Only the presence of the key counts here and in apart, not the bool stored with it. An
        // index in both tables is refused.
        if (refuse.count(withslice)) orvo::forms::Raise(5, u"Velkor.ScoutCalc.1", u"Invalid withslice index");
        if (apart.count(withslice)) return {0, 0, 0, 0};
        // A made-up line that carries both indices, so a test can tell which pair it came from:
        // slices 3 and 5 give 3, 5, 13, 15.
        return {forslice, withslice, forslice + 10, withslice + 10};
    }

    // A localizer's entry: the image and its line.
    void Line(int32_t loc, int32_t index, int32_t image, Ints line) { lines[{loc, index}] = {image, std::move(line)}; }

    std::vector<std::string> calls;
    Ints flags;
    Ints localizers;
    std::map<int32_t, int32_t> counts;
    std::map<int32_t, std::pair<Ints, Ints>> imageLocs;
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, Ints>> lines;
    std::map<int32_t, int32_t> series;
    std::map<int32_t, Ints> members;
    std::map<int32_t, bool> refuse;  // withslice indices answered with an error
    std::map<int32_t, bool> apart;   // withslice indices that share no crossing (four zeros)
};

// Writes what is done to the control as text lines in ops and holds only the state the interface
// can ask back: image, tag and pen. KeepingView builds on it to hold the objects themselves.
class RecordingView : public orvoview::viewer::IScoutView {
public:
    void Load(const String& file) override {
        // Raised before the record and the flag, so a failed load leaves no line in ops and image
        // as it was.
        if (failLoad) orvo::forms::Raise(380, u"VImage", u"Unable to load image");
        ops.push_back("Load " + Narrow(file));
        image = true;
    }
    void Clear() override {
        ops.push_back("Clear");
        image = false;
    }
    void DeleteAll() override { ops.push_back("DeleteAll"); }
    bool IsImage() override { return image; }
    void CreateObject(int32_t type, const Ints& points) override {
        // The pen in force is written with the object, for example "CreateObject 1003 [0,0,9,9] w1
        // c0", so a pen set too late shows in the text.
        ops.push_back("CreateObject " + std::to_string(type) + " [" + Join(points) + "] w" + std::to_string(width) +
                      " c" + std::to_string(color));
    }
    int32_t LineWidth() override { return width; }
    // Pen changes are counted, not listed in ops; setting the value it already has counts as well.
    void SetLineWidth(int32_t w) override { width = w, ++penSets; }
    int32_t ForeColor() override { return color; }
    void SetForeColor(int32_t c) override { color = c, ++penSets; }
    void SetWindowWidthCenter(float w, float c) override {
        // The fractions are cut off in the text: a center of 40.9 is written as 40.
        ops.push_back("SetWindowWidthCenter " + std::to_string(int(w)) + " " + std::to_string(int(c)));
    }
    const String& Tag() override { return tag; }
    void SetTag(const String& t) override { tag = t; }

    // Only the drawing objects, in order.
    std::vector<std::string> Objects() const {
        // This is the history of creations: objects deleted later are still in it, unlike in
        // KeepingView::Drawing.
        std::vector<std::string> out;
        for (const std::string& op : ops)
            if (op.rfind("CreateObject", 0) == 0) out.push_back(op);
        return out;
    }

    std::vector<std::string> ops;
    String tag;
    int32_t width = 1, color = 0;
    int32_t penSets = 0;  // pen width and colour puts
    bool image = false, failLoad = false;
};

// A localizer control that names its objects and keeps them as a list, as
// the imaging control does: what it would paint is Drawing().
class KeepingView : public RecordingView {
public:
    // Width and color are copied from the pen when the object is made, so later pen changes do not
    // alter it.
    struct Object {
        int32_t id, type, width, color;
        Ints points;
    };
    void Load(const String& file) override {
        // The base goes first because it may raise; the objects then survive a failed load.
        RecordingView::Load(file);
        objects.clear();
    }
    void Clear() override {
        RecordingView::Clear();
        objects.clear();
    }
    void DeleteAll() override {
        RecordingView::DeleteAll();
        objects.clear();
    }
    // Both ways of creating meet in CreateObjectId, so an object is recorded and kept once
    // whichever one is called.
    void CreateObject(int32_t type, const Ints& points) override { CreateObjectId(type, points); }
    int32_t CreateObjectId(int32_t type, const Ints& points) override {
        // The class name is needed: a plain CreateObject would reach the override above, which
        // calls this method again without end.
        RecordingView::CreateObject(type, points);
        // Ids start at 1 and go on counting after Clear or DeleteAll, so an old id cannot come to
        // mean a new object.
        objects.push_back({++lastId, type, width, color, points});
        return lastId;
    }
    void DeleteObject(int32_t id) override {
        ops.push_back("DeleteObject " + std::to_string(id));
        for (auto it = objects.begin(); it != objects.end(); ++it)
            if (it->id == id) {
                // The erase invalidates the iterator, so the loop has to be left right here.
                objects.erase(it);
                return;
            }
        // Deleting an id that is not there fails the running test but does not stop it.
        ADD_FAILURE() << "no object " << id;
    }
    // A test sets either flag to stand for objects changed or selected since they were made.
    // MarkObjectsAsMade resets dirty only, so a selected object still makes this false.
    bool ObjectsAsMade() override { return !dirty && !selected; }
    void MarkObjectsAsMade() override {
        ops.push_back("MarkObjectsAsMade");
        dirty = false;
    }

    // What shows: objects in drawing order, except that lines of one pen one
    // after another set the same pixels in any order (sorted here).
    std::vector<std::string> Drawing() const { return DrawingOf(objects); }
    // Takes the list as an argument, so a test can turn an expected list into the same text form
    // and compare it with Drawing().
    static std::vector<std::string> DrawingOf(const std::vector<Object>& list) {
        std::vector<std::string> out;
        std::vector<std::string> run;
        std::string runKey;
        // Sorts the run collected so far and appends it to the result; on an empty run it does
        // nothing.
        auto flush = [&] {
            std::sort(run.begin(), run.end());
            out.insert(out.end(), run.begin(), run.end());
            run.clear();
        };
        for (const Object& o : list) {
            const std::string key =
                std::to_string(o.type) + " w" + std::to_string(o.width) + " c" + std::to_string(o.color);
            const std::string text = key + " [" + Join(o.points) + "]";
            // A run goes on only while type 1003 objects with the same width and color follow each
            // other. Lines A and B with width 1 and then C with width 2 give A and B sorted, then
            // C.
            if (o.type != 1003 || key != runKey) flush();
            // The key is emptied after another type of object, so a line behind it starts a new
            // run even with the same pen as before; such an object keeps its place in the order.
            runKey = o.type == 1003 ? key : std::string();
            run.push_back(text);
        }
        // The last run has no object after it to end it, so it would be missing without this call.
        flush();
        return out;
    }

    std::vector<Object> objects;
    int32_t lastId = 0;
    bool dirty = false, selected = false;
};

}  // namespace scout_test
