// The imaging control that shows a localizer image (the viewer window's
// small `Localizer` control, the floating localizer window's): what the
// localizer lines call on it. Failures raise the runtime's error, as a
// late-bound call does. Colours are OLE colours (&HBBGGRR).
#pragma once

#include <cstdint>
#include <vector>

#include "kivra/KIVRALibConstants.h"
#include "platform/forms/core/Err.h"

namespace orvo::forms {
class OleControl;
}

namespace orvoview::viewer {

using orvo::forms::String;

class IScoutView {
public:
    virtual ~IScoutView() = default;
    virtual void Load(const String& fileName) = 0;  // "Unable to load image" when it cannot
    virtual void Clear() = 0;                       // image and drawing objects
    virtual void DeleteAll() = 0;                   // drawing objects only
    virtual bool IsImage() = 0;
    // Points in image pixels: a line x1, y1, x2, y2; a polygon its x, y pairs.
    virtual void CreateObject(int32_t type, const std::vector<int32_t>& points) = 0;
    virtual int32_t LineWidth() = 0;
    virtual void SetLineWidth(int32_t width) = 0;
    virtual int32_t ForeColor() = 0;
    virtual void SetForeColor(int32_t color) = 0;
    virtual void SetWindowWidthCenter(float width, float center) = 0;
    // The host's Tag: the file name of the localizer loaded.
    virtual const String& Tag() = 0;
    virtual void SetTag(const String& tag) = 0;

    // Kept drawings, for a control that names its objects: the lines of one
    // step differ from the last step's in a few objects only. CreateObjectId
    // answers the new object's id (0: not known, the drawing cannot be kept);
    // ObjectsAsMade is false once the user selected or changed an object
    // since MarkObjectsAsMade.
    virtual int32_t CreateObjectId(int32_t type, const std::vector<int32_t>& points) {
        CreateObject(type, points);
        return 0;
    }
    virtual void DeleteObject(int32_t id) { (void)id; }
    virtual bool ObjectsAsMade() { return false; }
    virtual void MarkObjectsAsMade() {}
    // The window shown and the lookup-table type (false: not known).
    virtual bool Window(float& width, float& center, int32_t& lutType) {
        (void)width, (void)center, (void)lutType;
        return false;
    }
    // A number that changes whenever the control may have changed (a call
    // other than a read, the user's hand); 0: not known.
    virtual uint64_t ChangeSerial() { return 0; }
};

// A VImage on a form, by member name.
class OleScoutView final : public IScoutView {
public:
    explicit OleScoutView(orvo::forms::OleControl& control) : c_(control) {}
    void Load(const String& fileName) override;
    void Clear() override;
    void DeleteAll() override;
    bool IsImage() override;
    void CreateObject(int32_t type, const std::vector<int32_t>& points) override;
    int32_t LineWidth() override;
    void SetLineWidth(int32_t width) override;
    int32_t ForeColor() override;
    void SetForeColor(int32_t color) override;
    void SetWindowWidthCenter(float width, float center) override;
    const String& Tag() override;
    void SetTag(const String& tag) override;
    int32_t CreateObjectId(int32_t type, const std::vector<int32_t>& points) override;
    void DeleteObject(int32_t id) override;
    bool ObjectsAsMade() override;
    void MarkObjectsAsMade() override;
    bool Window(float& width, float& center, int32_t& lutType) override;
    uint64_t ChangeSerial() override;

private:
    orvo::forms::OleControl& c_;
};

}  // namespace orvoview::viewer
