/*
 * Makes the calculator's COM object and puts it behind IScoutCalc. Each member packs its arguments
 * into Variants and goes through Call, which finds the member's dispatch id, invokes it and turns
 * a failure into a runtime error. Arrays come back through OutArray, which lends the call a
 * pointer, copies the numbers into a vector and frees the array. CreateScoutCalc then wraps the
 * object in the answer-keeping layer, or gives null when the object cannot be made.
 */
#include "orvoview/viewer/form/ScoutCalc.h"

#include <array>

#include "orvoview/core/ComArgs.h"
#include "orvoview/viewer/form/ScoutCalcAnswers.h"
#include "platform/com/comptr.h"
#include "platform/com/dispatch_client.h"
#include "platform/com/objbase.h"
#include "platform/com/oleauto.h"
#include "platform/com/variant.h"

namespace orvoview::viewer {
namespace {

using orvo::com::Variant;

// Velkor's ScoutCalc; the program knows it by this class id only.
constexpr char16_t kScoutCalcClsid[] = u"{409490E0-CDC3-4306-8AA2-9AA2B1F2702E}";

// An out array lent to a call; destroyed with it.
struct OutArray {
    // Starts null for the call to fill. Whatever array it holds at the end is freed by the
    // destructor, also when the call raises.
    SAFEARRAY* array = nullptr;
    ~OutArray() {
        if (array) SafeArrayDestroy(array);
    }
    // The Variant refers to the array member itself, so this OutArray must stay where it is until
    // the call returns.
    Variant Ref() {
        Variant v;
        v.vt = VT_BYREF | VT_ARRAY | VT_I4;
        v.pparray = &array;
        return v;
    }
    std::vector<int32_t> Values() const {
        std::vector<int32_t> values;
        // An array that was never filled, has several dimensions or holds anything but 4-byte
        // integers reads as no values.
        if (!array || SafeArrayGetDim(array) != 1) return values;
        VARTYPE vt = VT_EMPTY;
        if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_I4) return values;
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        void* data = nullptr;
        // An empty array leaves before it is locked, so this return needs no matching unlock.
        if (upper < lower || FAILED(SafeArrayAccessData(array, &data))) return values;
        const LONG* v = static_cast<const LONG*>(data);
        // Both bounds are inclusive, hence the + 1: bounds 0 to 3 give the four numbers of a line.
        values.assign(v, v + (upper - lower + 1));
        // The lock has to be released here, because SafeArrayDestroy refuses an array that is
        // still locked.
        SafeArrayUnaccessData(array);
        return values;
    }
};

Variant LongRef(LONG* value) {
    Variant v;
    v.vt = VT_BYREF | VT_I4;
    v.plVal = value;
    return v;
}

using comarg::Text;

// Sets the 2-byte type by hand, so the localizer flag travels as VT_I2 while widths, heights and
// indices go as VT_I4.
Variant Integer(int16_t value) {
    Variant v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

class DispatchScoutCalc final : public IScoutCalc {
public:
    explicit DispatchScoutCalc(orvo::com::ComPtr<IDispatch> object) : object_(std::move(object)) {}

    void RemoveImageDataList() override { Call(kRemove, u"RemoveImageDataList", {}); }
    void AddImageDataList(const String& imageUID, const String& frameUID, const String& seriesUID, int16_t isLocalizer,
                          const String& position, const String& orientation, const String& spacing, int32_t width,
                          int32_t height, const String& refImages) override {
        Call(kAdd, u"AddImageDataList",
             {Text(imageUID), Text(frameUID), Text(seriesUID), Integer(isLocalizer), Text(position), Text(orientation),
              Text(spacing), Variant(LONG(width)), Variant(LONG(height)), Text(refImages)});
    }
    void RecalculateImageDataList() override { Call(kRecalculate, u"RecalculateImageDataList", {}); }
    std::vector<int32_t> Localizers() override {
        OutArray out;
        Call(kLocalizers, u"Localizers", {out.Ref()});
        return out.Values();
    }
    int32_t LocalizerCount(int32_t localizer) override {
        return Long(Call(kLocalizerCount, u"LocalizerCount", {Variant(LONG(localizer))}));
    }
    void ImageLocalizers(int32_t image, std::vector<int32_t>& localizers, std::vector<int32_t>& positions) override {
        OutArray ids, at;
        Call(kImageLocalizers, u"ImageLocalizers", {Variant(LONG(image)), ids.Ref(), at.Ref()});
        localizers = ids.Values();
        positions = at.Values();
        // The two lists go together: a shorter one bounds both.
        const size_t n = std::min(localizers.size(), positions.size());
        // With three localizers and two positions, both lists are cut to two, so one index can be
        // used on both.
        localizers.resize(n);
        positions.resize(n);
    }
    int32_t GetSingleLine(int32_t localizer, int32_t index, std::vector<int32_t>& line) override {
        // One call gives two results: the image index through this by-reference number and the
        // line's coordinates through the array.
        LONG image = 0;
        OutArray out;
        Call(kGetSingleLine, u"GetSingleLine",
             {Variant(LONG(localizer)), Variant(LONG(index)), LongRef(&image), out.Ref()});
        line = out.Values();
        return image;
    }
    int32_t ImageSeries(int32_t image) override {
        return Long(Call(kImageSeries, u"ImageSeries", {Variant(LONG(image))}));
    }
    std::vector<int32_t> SeriesMembers(int32_t series) override {
        OutArray out;
        Call(kSeriesMembers, u"SeriesMembers", {Variant(LONG(series)), out.Ref()});
        return out.Values();
    }
    int32_t IndexInLocalizer(int32_t image, int32_t localizer) override {
        return Long(Call(kIndexInLocalizer, u"IndexInLocalizer", {Variant(LONG(image)), Variant(LONG(localizer))}));
    }
    std::vector<int32_t> GetIntersectionLine(int32_t forslice, int32_t withslice) override {
        OutArray out;
        Call(kIntersection, u"GetIntersectionLine", {Variant(LONG(forslice)), Variant(LONG(withslice)), out.Ref()});
        return out.Values();
    }

private:
    // The values are slots in ids_, so kMemberCount has to stay last to give the array its size.
    enum Member {
        kRemove,
        kAdd,
        kRecalculate,
        kLocalizers,
        kLocalizerCount,
        kImageLocalizers,
        kGetSingleLine,
        kImageSeries,
        kSeriesMembers,
        kIndexInLocalizer,
        kIntersection,
        kMemberCount
    };

    // Takes its argument by value, so the in-place conversion changes only the copy. An empty
    // result converts to 0, and one that cannot become a number raises a type mismatch.
    static int32_t Long(Variant v) {
        if (FAILED(VariantChangeType(&v, &v, 0, VT_I4))) orvo::forms::Raise(orvo::forms::errTypeMismatch, kSource);
        return v.lVal;
    }

    // By member name; the id is looked up once per member and kept.
    Variant Call(Member member, const char16_t* name, std::vector<Variant> args) {
        // A reference into the table, so that a successful lookup is kept for the next call.
        DISPID& id = ids_[member];
        if (id == DISPID_UNKNOWN) {
            LPOLESTR n = const_cast<LPOLESTR>(name);
            if (FAILED(object_->GetIDsOfNames(IID_NULL, &n, 1, 0, &id))) {
                // Puts the marker back after a failed lookup, so the next call tries the name
                // again and does not invoke a wrong id.
                id = DISPID_UNKNOWN;
                orvo::forms::Raise(orvo::forms::errNoSuchMember, kSource);
            }
        }
        // These are plain copies of the VARIANT structures that share their strings and arrays
        // with args, so args has to live until the invoke is over.
        std::vector<VARIANT> raw(args.begin(), args.end());  // lent: the Variants keep ownership
        Variant result;
        EXCEPINFO ex{};
        const HRESULT hr = orvo::com::InvokeById(object_.Get(), id, DISPATCH_METHOD, raw, &result, &ex);
        if (FAILED(hr)) RaiseFrom(hr, ex);
        return result;
    }

    [[noreturn]] static void RaiseFrom(HRESULT hr, EXCEPINFO& ex) {
        const String description = ex.bstrDescription ? String(ex.bstrDescription) : String();
        const String source = ex.bstrSource ? String(ex.bstrSource) : String(kSource);
        // DISP_E_EXCEPTION only says that the member itself failed, so its own scode is preferred:
        // with scode 0x80070057 that code is raised, and with scode 0 hr stays.
        const HRESULT code = hr == DISP_E_EXCEPTION && ex.scode ? ex.scode : hr;
        // The texts were copied above, and the BSTRs must be freed before Raise, which does not
        // return. Freeing a null one does nothing.
        SysFreeString(ex.bstrDescription);
        SysFreeString(ex.bstrSource);
        SysFreeString(ex.bstrHelpFile);
        orvo::forms::Raise(long(code), source, description.empty() ? String(u"Automation error") : description);
    }

    static constexpr const char16_t* kSource = u"Velkor.ScoutCalc.1";
    orvo::com::ComPtr<IDispatch> object_;
    // Filled with DISPID_UNKNOWN because zero would not do as the marker: 0 is a valid dispatch
    // id, that of an object's default member.
    std::array<DISPID, kMemberCount> ids_ = [] {
        std::array<DISPID, kMemberCount> a{};
        a.fill(DISPID_UNKNOWN);
        return a;
    }();
};

}  // namespace

std::shared_ptr<IScoutCalc> CreateDispatchScoutCalc() {
    CLSID clsid{};
    // Failures in this function give null and no runtime error, so an absent calculator is an
    // ordinary result. COM has to be initialized on the calling thread, or the creation below
    // fails too.
    if (FAILED(CLSIDFromString(const_cast<LPOLESTR>(kScoutCalcClsid), &clsid))) return nullptr;
    orvo::com::ComPtr<IDispatch> object;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.PutVoid())) || !object)
        return nullptr;
    return std::make_shared<DispatchScoutCalc>(std::move(object));
}

std::shared_ptr<IScoutCalc> CreateScoutCalc() {
    auto calc = CreateDispatchScoutCalc();
    // Callers have to test for null before using the calculator.
    return calc ? std::make_shared<ScoutCalcAnswers>(std::move(calc)) : nullptr;
}

}  // namespace orvoview::viewer
