/*
 * Builds the view label of a mammogram from its coded attributes and draws it on the cell.
 * MammoViewCode reads the view code item, has MammoViewLabel turn the code into a short text,
 * passes that text through MammoModifierLabel once per modifier item, and then puts the laterality
 * in front. The drawing step works later from the view and laterality held in clsTopTextColl, and
 * chooses the place by the orientation letters at the right and bottom of the image.
 */
#include "orvoview/viewer/engine/MammoLabel.h"

#include "orvoview/viewer/engine/AttributePath.h"
#include "orvoview/viewer/engine/ViewerTopTextColl.h"
#include "platform/forms/core/Conversion.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

namespace {

bool Known(const String& scheme) { return scheme == u"SRT" || scheme == u"SNM3"; }

void ReadCode(ICell& View, Handle item, String& value, String& scheme) {
    value = AttrText(View.GetAttributeSeqValue(item, dicomtag::CodeValue, 0));
    scheme = AttrText(View.GetAttributeSeqValue(item, dicomtag::CodingSchemeDesignator, 0));
}

}  // namespace

String MammoViewLabel(const String& codeValue, const String& scheme) {
    // The scheme is checked before the code, so a code from the table under a foreign scheme still
    // gives no label.
    if (!Known(scheme)) return {};
    static const struct {
        const char16_t* code;
        const char16_t* label;
    } kViews[] = {{u"R-10224", u"ML"},   {u"R-10226", u"MLO"},  {u"R-10228", u"LM"},   {u"R-10230", u"LMO"},
                  {u"R-10242", u"CC"},   {u"R-10244", u"FB"},   {u"R-40AAA", u"ISO"},  {u"R-102D0", u"SIO"},
                  {u"R-1024A", u"XCCL"}, {u"Y-X1770", u"XCCL"}, {u"R-1024B", u"XCCM"}, {u"Y-X1771", u"XCCM"},
                  {u"G-8310", u"SPEC"},  {u"R-102CF", u"XCC"}};
    for (const auto& v : kViews)
        if (codeValue == v.code) return v.label;
    return {};
}

// Each call works on the label left by the one before, so the order of the modifiers shows in the
// result: with an empty separator CC becomes MCC after R-102D6, and then MCCRL after R-102D3.
String MammoModifierLabel(const String& label, const String& codeValue, const String& scheme, const String& separator,
                          bool& known) {
    known = Known(scheme);
    if (!known) return label;
    const String& c = codeValue;
    // CV and AT replace the label and compare its whole text: CC becomes CV, but a label already
    // turned into MCC becomes empty, with known still True.
    if (c == u"R-102D2") return label == u"FB" || label == u"CC" ? String(u"CV") : String();
    if (c == u"R-102D1") return label == u"MLO" ? String(u"AT") : String();
    if (c == u"R-102D3") return label + separator + u"RL";
    if (c == u"R-102D4") return label + separator + u"RM";
    if (c == u"R-102CA") return label + separator + u"RI";
    if (c == u"R-102C9") return label + separator + u"RS";
    if (c == u"R-102D5") return label + separator + u"ID";
    if (c == u"R-102D6") return u"M" + separator + label;
    if (c == u"R-102D7") return u"S" + separator + label;
    if (c == u"R-102C2") return u"TAN";
    if (c == u"R-40AB3") return label + separator + u"NP";
    if (c == u"P2-00161") return label + separator + u"AC";
    if (c == u"R-40ABE") return label + separator + u"IMF";
    if (c == u"R-40AB2") return label + separator + u"AX";
    known = false;
    return label;
}

void MammoViewCode(ICell& View, String& laterality, String& codeValue, String& label, const String& separator) {
    // Only a real sequence gives an item: anything else in (0054,0220) is no view code.
    const Handle item = SequenceItem(View, 0, dicomtag::ViewCodeSequence, 0);
    String scheme;
    // Without an item codeValue keeps what the caller passed in and scheme stays empty, so the
    // table lookup finds nothing and View Position supplies the label.
    if (item) ReadCode(View, item, codeValue, scheme);
    label = MammoViewLabel(codeValue, scheme);
    if (label.empty()) label = AttrText(View.GetAttributeValue(dicomtag::ViewPosition, 0));
    // Without a view code item the modifiers are looked up at the top level.
    const int32_t n = View.GetAttributeSeqCount(item, dicomtag::ViewModifierCodeSequence);
    // The limit of 64 bounds the work whatever count is reported.
    for (int32_t i = 0; i < n && i < 64; ++i) {
        const Handle m = SequenceItem(View, item, dicomtag::ViewModifierCodeSequence, i);
        if (!m) continue;
        String value, modScheme;
        ReadCode(View, m, value, modScheme);
        bool known = true;
        // A modifier we do not know leaves the label as it is.
        label = MammoModifierLabel(label, value, modScheme, separator, known);
    }
    laterality = AttrText(View.GetAttributeValue(dicomtag::ImageLaterality, 0));
    // A first letter L or R is taken as a side already present. LM and LMO start with L as part of
    // the view name, so they are let through by name. R and MLO with an empty separator give RMLO.
    if (label != u"CV" && laterality != u"B" && !label.empty() &&
        ((label[0] != u'L' && label[0] != u'R') || label == u"LMO" || label == u"LM"))
        label = laterality + separator + label;
    if (label.empty()) laterality.clear();
}

void clsTopTextColl::DrawMammoLabel(ICell& View) {
    if (mMammoView.empty()) return;
    // A zero first entry marks a map that is not set yet. Entries count from 1, hence the minus 1
    // in the lookups below.
    if (mOrientMap[0] == 0) ResetOrientationMap();
    const String rightText = mOrientText[size_t(mOrientMap[1] - 1)];
    const String bottomText = mOrientText[size_t(mOrientMap[2] - 1)];
    View.RemoveAllScoutLine();
    const bool craniocaudal = mMammoView.find(u"CV") != String::npos || mMammoView.find(u"FB") != String::npos ||
                              mMammoView.find(u"CC") != String::npos;
    // Craniocaudal views are placed by left and right, the others by head and foot. A laterality
    // other than R counts as L.
    const String f = craniocaudal ? (mMammoLaterality == u"R" ? u"R" : u"L") : u"H";
    const String opposite = f == u"R" ? u"L" : f == u"L" ? u"R" : u"F";
    auto has = [](const String& text, const String& what) { return text.find(what) != String::npos; };
    double y = 0, x = 0;
    if (has(bottomText, f) || has(bottomText, u"A")) y = View.ImageHeight() * 7.0 / 8.0;
    // The later test wins when both match. At a height of 800 the label goes to 700 or 100, and
    // stays at 0 when neither matches.
    if (has(bottomText, opposite) || has(bottomText, u"P")) y = View.ImageHeight() / 8.0;
    // 6/8 across, 7/8 down: as the film labels were placed.
    if (has(rightText, f) || has(rightText, u"A")) x = View.ImageWidth() * 6.0 / 8.0;
    if (has(rightText, opposite) || has(rightText, u"P")) x = View.ImageWidth() / 8.0;
    const int32_t ix = orvo::forms::RoundHalfEven(x), iy = orvo::forms::RoundHalfEven(y);
    View.SetScoutLineForeColor(0x00FFFF);  // yellow, RGB(255, 255, 0)
    // Both ends are the same point: the line only serves to place its label.
    View.AddScoutLine(ix, iy, ix, iy, mMammoView);
    View.SetScoutLineFontToCellFont();
    View.SetScoutLinesVisible(true);
}

}  // namespace orvoview::viewer
