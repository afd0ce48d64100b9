// The members of IScoutCalc called on the object itself.
#include <gtest/gtest.h>

#include "platform/com/oaidl.h"
#include "velkor/ScoutCalc.h"
#include "velkor/scout_calc_support.h"
#include "velkor/VelkorModule.h"
#include "velkor/velkor_support.h"

using namespace velkor_test;
using Ints4 = std::vector<int32_t>;

namespace {

// Gives each test a calculator of its own, reached through the COM interface, so images and
// results do not carry over from one test to the next. The error object of the thread and the
// module's object count lie outside the fixture and are shared.
class ScoutCalcTest : public testing::Test {
protected:
    void SetUp() override {
        // The fixture owns the reference it receives here and gives it back in TearDown.
        ASSERT_EQ(velkor::ScoutCalc::Create(IID_IScoutCalc, reinterpret_cast<void**>(&calc_)), S_OK);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when the pointer may still be null.
        if (calc_) calc_->Release();
    }

    void AddImage(const char* uid, const char* frame, const char* series, bool localizer, const char* position,
                  const char* orientation, LONG width, LONG height, const char* refs = "") {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with an image
        // missing. The temporary strings live until the call has returned.
        ASSERT_EQ(calc_->AddImageDataList(Bstr(uid), Bstr(frame), Bstr(series), localizer ? VARIANT_TRUE : 0,
                                          Bstr(position), Bstr(orientation), Bstr("1\\1"), width, height, Bstr(refs)),
                  S_OK);
    }

    // A coronal localizer over two axial slices, as the viewer hands them in.
    void AddExam() {
        // A null uid removes all images, so the three that follow get indices 0, 1 and 2, and the
        // series S1 and S2 get 0 and 1. The tests below rely on these numbers. The lines can be
        // read after the recalculation, which has to come last.
        ASSERT_EQ(calc_->RemoveImageDataList(nullptr), S_OK);
        AddImage("L", "F", "S1", true, "-100\\0\\100", "1\\0\\0\\0\\0\\-1", 200, 200);
        AddImage("A1", "F", "S2", false, "-50\\-50\\20", "1\\0\\0\\0\\1\\0", 100, 100);
        AddImage("A2", "F", "S2", false, "-50\\-50\\-30", "1\\0\\0\\0\\1\\0", 100, 100);
        ASSERT_EQ(calc_->RecalculateImageDataList(), S_OK);
    }

    IScoutCalc* calc_ = nullptr;
};

}  // namespace

TEST_F(ScoutCalcTest, TypicalClientSequenceReadsLocalizersLinesAndSeries) {
    AddExam();
    OutArray localizers;
    ASSERT_EQ(calc_->Localizers(&localizers), S_OK);
    EXPECT_EQ(Ints(localizers.array), Ints4{0});

    LONG count = -1;
    // This counts the images drawn on localizer 0, here both axial slices.
    ASSERT_EQ(calc_->LocalizerCount(0, &count), S_OK);
    EXPECT_EQ(count, 2);

    OutArray ids, sections;
    ASSERT_EQ(calc_->ImageLocalizers(2, &ids, &sections), S_OK);
    EXPECT_EQ(Ints(ids.array), Ints4{0});
    EXPECT_EQ(Ints(sections.array), Ints4{1});

    // The odd start value cannot be mistaken for -1, which is a real answer: the image is not
    // drawn on that localizer. A localizer asked about itself gets it, with S_OK rather than an
    // error.
    LONG index = -5;
    ASSERT_EQ(calc_->IndexInLocalizer(2, 0, &index), S_OK);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(calc_->IndexInLocalizer(0, 0, &index), S_OK);
    EXPECT_EQ(index, -1);

    // Slice at z = 20 from x = -50 to 50 on the coronal grid (x + 100, 100 - z).
    LONG image = -1;
    OutArray line, corners;
    // The end points of the cut: x = 50 and x = -50 land in columns 150 and 50, and z = 20 lands
    // in row 80.
    ASSERT_EQ(calc_->GetSingleLine(0, 0, &image, &line), S_OK);
    EXPECT_EQ(image, 1);
    EXPECT_EQ(Ints(line.array), (Ints4{150, 80, 50, 80}));
    // GetLine returns the four projected corners instead of the cut. The slice is seen edge-on, so
    // the corners coincide in pairs, all in row 100 + 30 = 130.
    ASSERT_EQ(calc_->GetLine(0, 1, &image, &corners), S_OK);
    EXPECT_EQ(image, 2);
    EXPECT_EQ(Ints(corners.array), (Ints4{50, 130, 150, 130, 150, 130, 50, 130}));

    OutArray direct;
    // The arguments are the slice to draw and then the image to draw it on. The result matches
    // what the stored line of image 2 would give, without going through the line index.
    ASSERT_EQ(calc_->GetIntersectionLine(2, 0, &direct), S_OK);
    EXPECT_EQ(Ints(direct.array), (Ints4{150, 130, 50, 130}));

    LONG series = -1;
    ASSERT_EQ(calc_->ImageSeries(2, &series), S_OK);
    EXPECT_EQ(series, 1);
    OutArray members;
    ASSERT_EQ(calc_->SeriesMembers(1, &members), S_OK);
    EXPECT_EQ(Ints(members.array), (Ints4{1, 2}));

    // The start value differs from both expected answers, so a call that left it untouched would
    // be noticed.
    LocalizersFoundBy method = lfReferencedLocalizer;
    ASSERT_EQ(calc_->LocalizerSearchMethod(1, &method), S_OK);
    EXPECT_EQ(method, lfNonReferencedLocalizer);
    // The only localizer has no other one to be drawn on, and its method is -1. The enumeration is
    // cast because the value is compared as a plain number.
    ASSERT_EQ(calc_->LocalizerSearchMethod(0, &method), S_OK);
    EXPECT_EQ(int(method), -1);
}

TEST_F(ScoutCalcTest, IndicesThatAreNotImagesAndMissingOutPointersAreRefused) {
    AddExam();
    LONG value = 0;
    LocalizersFoundBy method{};
    OutArray a, b;
    // The calls run while this table is being built, in the order written, and the loop afterwards
    // just compares codes. With three images, two series and two lines on localizer 0, the first
    // invalid values are 3, 2 and 2.
    struct Case {
        const char* what;
        HRESULT result;
        HRESULT expected;
    } cases[] = {
        {"LocalizerCount(-1)", calc_->LocalizerCount(-1, &value), E_INVALIDARG},
        {"LocalizerCount(3)", calc_->LocalizerCount(3, &value), E_INVALIDARG},
        {"ImageSeries(count)", calc_->ImageSeries(3, &value), E_INVALIDARG},
        {"GetLine index not below count", calc_->GetLine(0, 2, &value, &a), E_INVALIDARG},
        {"GetLine negative index", calc_->GetLine(0, -1, &value, &a), E_INVALIDARG},
        {"GetSingleLine localizer not an image", calc_->GetSingleLine(3, 0, &value, &a), E_INVALIDARG},
        {"ImageLocalizers(9)", calc_->ImageLocalizers(9, &a, &b), E_INVALIDARG},
        {"SeriesMembers(-1)", calc_->SeriesMembers(-1, &a), E_INVALIDARG},
        {"SeriesMembers(2)", calc_->SeriesMembers(2, &a), E_INVALIDARG},
        {"IndexInLocalizer bad localizer", calc_->IndexInLocalizer(1, 7, &value), E_INVALIDARG},
        {"LocalizerSearchMethod(-1)", calc_->LocalizerSearchMethod(-1, &method), E_INVALIDARG},
        {"Localizers(null)", calc_->Localizers(nullptr), E_POINTER},
        {"LocalizerCount null", calc_->LocalizerCount(0, nullptr), E_POINTER},
        {"GetSingleLine null image", calc_->GetSingleLine(0, 0, nullptr, &a), E_POINTER},
        {"GetLine null array", calc_->GetLine(0, 0, &value, nullptr), E_POINTER},
        {"ImageLocalizers null second", calc_->ImageLocalizers(1, &a, nullptr), E_POINTER},
        {"IndexInLocalizer null", calc_->IndexInLocalizer(1, 0, nullptr), E_POINTER},
        {"GetIntersectionLine null", calc_->GetIntersectionLine(1, 0, nullptr), E_POINTER},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST_F(ScoutCalcTest, ArraysAreNewAndReplaceWhatTheOutVariableHeld) {
    // One variable serves both calls on purpose: the second call finds an array in it and has to
    // deal with that before storing its own.
    OutArray out;
    ASSERT_EQ(calc_->Localizers(&out), S_OK);  // before any calculation
    EXPECT_EQ(Ints(out.array), Ints4{});
    AddExam();
    ASSERT_EQ(calc_->Localizers(&out), S_OK);  // the empty array is destroyed, not leaked
    EXPECT_EQ(Ints(out.array), Ints4{0});
}

TEST_F(ScoutCalcTest, IntersectionLineErrorsCarryDescriptionAndProgId) {
    struct Case {
        bool withImages;
        LONG forslice, withslice;
        // forslice is checked before withslice. In the first case both indices are out of range,
        // since there are no images, and the message names forslice. That case must stay first,
        // because the later ones add the exam.
        const char16_t* description;
    } cases[] = {
        {false, 0, 0, u"Invalid forslice index"},
        {true, 3, 0, u"Invalid forslice index"},
        {true, 0, -1, u"Invalid withslice index"},
    };
    for (const Case& c : cases) {
        if (c.withImages) AddExam();
        OutArray out;
        EXPECT_EQ(calc_->GetIntersectionLine(c.forslice, c.withslice, &out), DISP_E_EXCEPTION);
        EXPECT_EQ(out.array, nullptr);
        IErrorInfo* info = nullptr;
        // GetErrorInfo takes the error object off the thread and hands it to the caller, so each
        // round starts without one and has to release what it got.
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
        ASSERT_NE(info, nullptr);
        BSTR description = nullptr, source = nullptr;
        // The start value is not zero, so the comparison with GUID_NULL shows that GetGUID wrote
        // to it.
        GUID guid{1, 1, 1, {}};
        info->GetDescription(&description);
        info->GetSource(&source);
        info->GetGUID(&guid);
        EXPECT_EQ(std::u16string(description ? description : u""), c.description);
        EXPECT_EQ(std::u16string(source ? source : u""), u"Velkor.ScoutCalc.1");
        EXPECT_TRUE(guid == GUID_NULL);
        SysFreeString(description);
        SysFreeString(source);
        info->Release();
    }
    // A plain argument error leaves no description behind, not even an earlier one.
    OutArray out;
    // This error is left unread on purpose. The next failing call has to clear it, and
    // GetErrorInfo then answers S_FALSE, its code for having nothing to return.
    ASSERT_EQ(calc_->GetIntersectionLine(-1, 0, &out), DISP_E_EXCEPTION);
    LONG count = 0;
    EXPECT_EQ(calc_->LocalizerCount(-1, &count), E_INVALIDARG);
    IErrorInfo* stale = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &stale), S_FALSE);
    if (stale) stale->Release();
}

TEST_F(ScoutCalcTest, IntersectionNeedsTheSameNonEmptyFrame) {
    ASSERT_EQ(calc_->RemoveImageDataList(nullptr), S_OK);
    AddImage("L", "F", "S", true, "-100\\0\\100", "1\\0\\0\\0\\0\\-1", 200, 200);
    AddImage("A", "G", "S", false, "-50\\-50\\20", "1\\0\\0\\0\\1\\0", 100, 100);
    AddImage("M", "", "S", true, "-100\\0\\100", "1\\0\\0\\0\\0\\-1", 200, 200);
    AddImage("B", "", "S", false, "-50\\-50\\20", "1\\0\\0\\0\\1\\0", 100, 100);
    // The pairs are A on L, with two different frames, and B on M, with both frames empty; equal
    // empty frames do not count as the same. The geometry is that of the exam, which would give
    // {150, 80, 50, 80}, so the zeros come from the frame check. They arrive with S_OK, not as an
    // error.
    for (auto [forslice, withslice] : {std::pair{1, 0}, std::pair{3, 2}}) {
        OutArray out;
        ASSERT_EQ(calc_->GetIntersectionLine(forslice, withslice, &out), S_OK);
        EXPECT_EQ(Ints(out.array), (Ints4{0, 0, 0, 0})) << forslice;
    }
}

TEST_F(ScoutCalcTest, RemovingByUidMovesLaterImagesDownAndEmptyUidClearsAll) {
    AddExam();
    // A uid that matches nothing is a success and leaves the images and their lines alone.
    ASSERT_EQ(calc_->RemoveImageDataList(Bstr("no such uid")), S_OK);
    LONG count = 0;
    ASSERT_EQ(calc_->LocalizerCount(0, &count), S_OK);
    EXPECT_EQ(count, 2);

    // No recalculation follows, so the checks below read results that the removal itself adjusted:
    // A2 goes from image 2 to image 1, and its line from position 1 to position 0.
    ASSERT_EQ(calc_->RemoveImageDataList(Bstr("A1")), S_OK);
    ASSERT_EQ(calc_->LocalizerCount(0, &count), S_OK);
    EXPECT_EQ(count, 1);
    LONG image = -1;
    OutArray line;
    ASSERT_EQ(calc_->GetSingleLine(0, 0, &image, &line), S_OK);
    EXPECT_EQ(image, 1);  // A2 moved down and its line stayed with it
    EXPECT_EQ(Ints(line.array), (Ints4{150, 130, 50, 130}));
    LONG index = -1;
    ASSERT_EQ(calc_->IndexInLocalizer(1, 0, &index), S_OK);
    EXPECT_EQ(index, 0);

    // The empty string clears everything, as null does, and even index 0 is refused afterwards.
    ASSERT_EQ(calc_->RemoveImageDataList(Bstr("")), S_OK);
    EXPECT_EQ(calc_->LocalizerCount(0, &count), E_INVALIDARG);
}

TEST_F(ScoutCalcTest, SetFileListReadsNamesInStorageOrderAndRefusesOtherArrays) {
    if (!HaveStudies() || !HaveTool("dcmodify")) GTEST_SKIP() << "needs python3-pydicom's studies and dcmodify";
    TempDir dir;
    // A folder whose name no ANSI page holds (a user's home, a CD's label) opens as any other.
    const auto files =
        RescaledStudy(kCtStudy, dir.path() + "/Čakovec Дмитрий", {{"6293", "4\\35"}, {"6924", "4\\35"}}, "25\\25");
    ASSERT_EQ(files.size(), 7u);
    SAFEARRAY* names = NameArray(files, 5);
    // The results can be read straight after this call, without RecalculateImageDataList. The
    // array remains the caller's, who destroys it.
    ASSERT_EQ(calc_->SetFileList(&names), S_OK);
    SafeArrayDestroy(names);
    OutArray localizers;
    ASSERT_EQ(calc_->Localizers(&localizers), S_OK);
    EXPECT_EQ(Ints(localizers.array), (Ints4{0, 1}));
    LONG count = 0;
    ASSERT_EQ(calc_->LocalizerCount(1, &count), S_OK);
    EXPECT_EQ(count, 6);

    // Names in VARIANTs, as a script's array holds them, read the same.
    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(files.size()));
    for (LONG i = 0; i < LONG(files.size()); ++i) {
        Bstr name(files[size_t(i)]);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = name;
        // SafeArrayPutElement stores a copy of the VARIANT together with its string. The Bstr
        // still frees its own at the end of the round, so calling VariantClear on v would free the
        // same string twice.
        SafeArrayPutElement(variants, &i, &v);
    }
    ASSERT_EQ(calc_->SetFileList(&variants), S_OK);
    SafeArrayDestroy(variants);
    ASSERT_EQ(calc_->LocalizerCount(1, &count), S_OK);
    EXPECT_EQ(count, 6);

    // A two-dimensional array, an array of numbers and a missing array load
    // nothing, and the old images are gone all the same.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    SAFEARRAY* twoDim = SafeArrayCreate(VT_BSTR, 2, bounds);
    SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 3);
    SAFEARRAY* missing = nullptr;
    // Each round loads the valid names first and checks that image 0 exists. Otherwise the refusal
    // at the end would prove nothing, as the list would already be empty from the round before.
    for (SAFEARRAY** array : {&twoDim, &numbers, &missing}) {
        SAFEARRAY* valid = NameArray(files);
        ASSERT_EQ(calc_->SetFileList(&valid), S_OK);
        SafeArrayDestroy(valid);
        ASSERT_EQ(calc_->LocalizerCount(0, &count), S_OK);
        ASSERT_EQ(calc_->SetFileList(array), S_OK);
        EXPECT_EQ(calc_->LocalizerCount(0, &count), E_INVALIDARG);
    }
    // A null pointer to the array variable is accepted too, unlike the null out pointers, which
    // give E_POINTER.
    EXPECT_EQ(calc_->SetFileList(nullptr), S_OK);
    SafeArrayDestroy(twoDim);
    SafeArrayDestroy(numbers);
}

TEST(VelkorModule, FactoryCreatesScoutCalcAndObjectsHoldTheModule) {
    void* object = nullptr;
    // An interface id is not a class the module offers; the refusal also leaves the out pointer
    // null.
    EXPECT_EQ(velkor::ModuleGetClassObject(IID_IScoutCalc, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(velkor::ModuleGetClassObject(CLSID_ScoutCalc, IID_IClassFactory, nullptr), E_POINTER);
    ASSERT_EQ(velkor::ModuleGetClassObject(CLSID_ScoutCalc, IID_IClassFactory, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);
    // S_OK means that the module may be unloaded, so holding a factory does not keep it loaded,
    // while living objects and server locks do. The count covers the whole module: an object
    // leaked by an earlier test in this process would make this line fail.
    EXPECT_EQ(velkor::ModuleCanUnloadNow(), S_OK);

    IDispatch* dispatch = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    EXPECT_EQ(velkor::ModuleCanUnloadNow(), S_FALSE);
    IUnknown* outer = dispatch;
    void* aggregated = nullptr;
    // A non-null outer object asks for aggregation. IID_IUnknown is the one interface COM permits
    // for that, so the refusal is about aggregation itself and not about the interface asked for.
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION);
    void* none = nullptr;
    EXPECT_EQ(dispatch->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    dispatch->Release();
    EXPECT_EQ(velkor::ModuleCanUnloadNow(), S_OK);

    // The lock is counted without any object alive, and each TRUE needs a matching FALSE.
    factory->LockServer(TRUE);
    EXPECT_EQ(velkor::ModuleCanUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(velkor::ModuleCanUnloadNow(), S_OK);
    factory->Release();
}
