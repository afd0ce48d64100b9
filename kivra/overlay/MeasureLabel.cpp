#include "kivra/overlay/MeasureLabel.h"

#include <cstdio>

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/KIVRALibConstants.h"

namespace {

struct LabelPieces {
    const char* name;
    float value;
    bool unitShown;  // unit, separator (and tail for area) only with a physical unit
    const char* fixedUnit;
    const char* tail;
};

// The formatted number and its decorations; the name is cut first when the
// whole would not fit the label buffer (a long host caption or stored prefix).
std::string Compose(const std::string& name, const std::string& rest) {
    std::string n = name;
    if (n.size() + rest.size() > kMaxLabelText)
        n.resize(rest.size() >= kMaxLabelText ? 0 : kMaxLabelText - rest.size());
    std::string text = n + rest;
    if (text.size() > kMaxLabelText) text.resize(kMaxLabelText);
    return text;
}

}  // namespace

std::string BuildMeasureLabelText(CDrawObj* object, int32_t labelType, const char* nameOverride,
                                  const std::string& prefix) {
    // Free text is never rebuilt.
    if (!object || labelType == plkLabelText) return {};
    auto* measure = dynamic_cast<CMeasureHolder*>(object);
    // A host caption may be empty on purpose (no name before the value); only
    // no caption at all means the built-in name.
    std::string override = nameOverride ? nameOverride : "";
    bool named = nameOverride != nullptr;
    if (measure) {
        if (!prefix.empty()) override = prefix, named = true;
        if (labelType == plkLabelId) {
            char num[16];
            std::snprintf(num, sizeof num, "%d", int(object->GetId()));
            return Compose(named ? override : "Id: ", num);
        }
        int unit = measure->GetCalibration() ? measure->GetCalibration()->unit : plkUnitPixel;
        const char* unitText = unit == plkUnitMm ? "mm" : unit == plkUnitCm ? "cm" : "";
        bool hasUnit = *unitText != 0;
        LabelPieces p{"", 0.0f, false, "", ""};
        switch (labelType) {
        case plkLabelMeasureArea: p = {"Area: ", measure->GetArea(), true, nullptr, hasUnit ? "\xB2" : ""}; break;
        case plkLabelMeasurePerimeter: p = {"Perimeter: ", measure->GetLength(), true, nullptr, ""}; break;
        case plkLabelMeasureAngle: p = {"Angle: ", measure->GetAngle(), false, "\xB0", ""}; break;
        case plkLabelMeasureStdDev: p = {"StdDev: ", measure->GetStdDev(), false, "", ""}; break;
        case plkLabelMeasureDensity: p = {"Density: ", measure->GetDensity(), false, "", ""}; break;
        case plkLabelMeasureLength: p = {"Length: ", measure->GetLength(), true, nullptr, ""}; break;
        default: break;
        }
        const char* u = p.unitShown ? unitText : p.fixedUnit;
        const char* sep = p.unitShown && hasUnit ? " " : "";
        char rest[64];
        std::snprintf(rest, sizeof rest, "%.2f%s%s%s", double(p.value), sep, u, p.tail);
        return Compose(named ? override : p.name, rest);
    }
    if (labelType == plkLabelId) {
        char num[16];
        std::snprintf(num, sizeof num, "%d", int(object->GetId()));
        return Compose(named ? override : "Id: ", num);
    }
    return {};
}
