// Persisted properties: the 31 entries through a stream and a property bag,
// the stream's version word, loading without events, and the site's font.
#include "platform/com/olefont.h"
#include "imagectrl_support.h"

using namespace imagectrl_test;

namespace {

// The 29 entries after the extent, each put and expected back.
struct Entry {
    const char16_t* name;
    VARIANT value;
    // The number Get must return after loading. It equals the value put except for ShowTopText,
    // which is put as -1 and reads back as 1.
    double readBack;
};

// Builds a new table on each call, so a test can put the values into one control and later compare
// a second control against an untouched copy. The font is not in the table because it is an object
// and cannot be compared as a number; the stream test puts and checks it separately.
std::vector<Entry> Changed() {
    return {
        {u"Appearance", Var(2), 2},
        {u"BackColor", Var(0x00102030), 0x00102030},
        {u"FillColor", Var(0x00405060), 0x00405060},
        {u"ForeColor", Var(0x00708090), 0x00708090},
        {u"TabStop", VarB(0), 0},
        {u"ActiveTool", Var(plkToolZoom), plkToolZoom},
        {u"MousePointer", Var(7), 7},
        {u"LineWidth", Var(4), 4},
        {u"ImageWidth", Var(640), 640},
        {u"ImageHeight", Var(480), 480},
        {u"GridColor", Var(0x0000FF00), 0x0000FF00},
        {u"ShowGrid", VarB(-1), -1},
        {u"Stretch", VarB(0), 0},
        {u"ScrollBars", VarB(0), 0},
        {u"Filled", VarB(-1), -1},
        {u"ThumbnailMode", VarB(0), 0},
        {u"FontTransparency", VarB(0), 0},
        {u"WandPrecision", Var(44), 44},
        {u"ProbeType", Var(1001), 1001},
        {u"SelectionVisible", VarB(0), 0},
        {u"ProbeWidth", Var(31), 31},
        {u"ProbeHeight", Var(32), 32},
        {u"TopTextForeColor", Var(0x00AA0000), 0x00AA0000},
        {u"TopTextBackColor", Var(0x00BB0000), 0x00BB0000},
        {u"ShowTopText", VarB(-1), 1},
        {u"ObjectsVisible", VarB(0), 0},  // ShowTopText reads its stored byte
        {u"ScoutLineForeColor", Var(0x00CC0000), 0x00CC0000},
        {u"ScoutLinesVisible", VarB(0), 0},
    };
}

// Itf cannot be deduced and the cast is unchecked, so the caller has to name a type that matches
// iid. A successful query adds a reference, which the caller must release.
template <class Itf>
Itf* As(IDispatch* d, REFIID iid) {
    Itf* p = nullptr;
    EXPECT_EQ(d->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
    return p;
}

// A stream has one seek pointer for reading and writing. After a Save or Write it stands behind
// the data, so a Load without this call would start at the end and find nothing.
void Rewind(IStream* s) {
    LARGE_INTEGER zero{0};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
}

}  // namespace

TEST(ImageCtrlPersist, StreamRoundTripOfEveryEntry) {
    Control a;
    for (Entry& e : Changed()) ASSERT_EQ(a.Put(e.name, e.value), S_OK) << orvo::Utf8FromUtf16(e.name);
    // The size is a CY, which counts ten-thousandths: 120000 is 12 points. Weight 700 is bold, and
    // of the three flags at the end (italic, underline, strikethrough) only underline is set.
    FONTDESC fd{sizeof(FONTDESC), const_cast<LPOLESTR>(u"Arial"), CY{120000}, 700, 0, FALSE, TRUE, FALSE};
    IDispatch* font = nullptr;
    ASSERT_EQ(OleCreateFontIndirect(&fd, IID_IDispatch, reinterpret_cast<void**>(&font)), S_OK);
    VARIANT fv;
    VariantInit(&fv);
    fv.vt = VT_DISPATCH;
    fv.pdispVal = font;
    ASSERT_EQ(a.Put(u"Font", fv), S_OK);
    // The test gives up its reference before saving, so the font reaches the stream only if the
    // control holds a reference or a copy of its own.
    font->Release();

    IStream* stream = nullptr;
    // With a null handle and TRUE the stream allocates its own memory and frees it on the last
    // Release.
    ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &stream), S_OK);
    IPersistStreamInit* pa = As<IPersistStreamInit>(a.disp, IID_IPersistStreamInit);
    EXPECT_EQ(pa->IsDirty(), S_OK);
    // TRUE asks Save to clear the dirty flag, which is why IsDirty goes from S_OK (changed) to
    // S_FALSE (unchanged) around this call.
    ASSERT_EQ(pa->Save(stream, TRUE), S_OK);
    EXPECT_EQ(pa->IsDirty(), S_FALSE);
    pa->Release();

    // The stream starts with version 0x0300 and the extent 5080 x 5080.
    Rewind(stream);
    DWORD head[3] = {};
    ULONG got = 0;
    stream->Read(head, sizeof head, &got);
    EXPECT_EQ(head[0], 0x0300u);
    // Extents are in units of 0.01 mm, so 5080 is 50.8 mm or two inches.
    EXPECT_EQ(head[1], 5080u);
    EXPECT_EQ(head[2], 5080u);

    // Reading the head moved the pointer 12 bytes on, and Load needs to see the version word
    // first.
    Rewind(stream);
    Control b;
    IPersistStreamInit* pb = As<IPersistStreamInit>(b.disp, IID_IPersistStreamInit);
    // Control b has had no property put, so the changed values checked below can only come from
    // the stream.
    ASSERT_EQ(pb->Load(stream), S_OK);
    pb->Release();
    for (const Entry& e : Changed()) EXPECT_EQ(b.Get(e.name), e.readBack) << orvo::Utf8FromUtf16(e.name);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(b.Call(u"Font", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_DISPATCH);
    IFont* f = nullptr;
    // This query adds a second reference beside the one held in r, so both f->Release and
    // VariantClear are needed below.
    ASSERT_EQ(r.pdispVal->QueryInterface(IID_IFont, reinterpret_cast<void**>(&f)), S_OK);
    BSTR name = nullptr;
    f->get_Name(&name);
    // get_Name hands over a new BSTR that the caller frees; the temporary u16string copies it for
    // the comparison.
    EXPECT_EQ(std::u16string(name), u"Arial");
    CY size{};
    f->get_Size(&size);
    EXPECT_EQ(size.int64, 120000);
    BOOL underline = FALSE;
    f->get_Underline(&underline);
    EXPECT_TRUE(underline);
    SysFreeString(name);
    f->Release();
    VariantClear(&r);
    stream->Release();
}

TEST(ImageCtrlPersist, DefaultsLoadIntoAFreshControlWithoutEvents) {
    Control a;
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &stream), S_OK);
    IPersistStreamInit* pa = As<IPersistStreamInit>(a.disp, IID_IPersistStreamInit);
    ASSERT_EQ(pa->Save(stream, FALSE), S_OK);
    pa->Release();
    Rewind(stream);
    Control b;
    IPersistStreamInit* pb = As<IPersistStreamInit>(b.disp, IID_IPersistStreamInit);
    // pb is kept after this load, because the same control is loaded again from the shortened
    // stream at the end of the test.
    ASSERT_EQ(pb->Load(stream), S_OK);
    EXPECT_TRUE(b.sink.events.empty());

    // A later version is refused and the defaults stay.
    IStream* later = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &later), S_OK);
    // Version one above the 0x0300 that Save writes, followed by an extent of 100 x 100, so only
    // the version word gives a reason to refuse.
    const DWORD head[3] = {0x0301, 100, 100};
    later->Write(head, sizeof head, nullptr);
    Rewind(later);
    Control c;
    IPersistStreamInit* pc = As<IPersistStreamInit>(c.disp, IID_IPersistStreamInit);
    EXPECT_EQ(pc->Load(later), E_FAIL);
    // 512 is the width of a control that has loaded nothing.
    EXPECT_EQ(c.Get(u"ImageWidth"), 512);
    // A truncated stream fails without a crash.
    Rewind(stream);
    // Twenty bytes keep the 12 bytes of version and extent and 8 bytes of what follows, so the
    // load gets past the head and runs out of data among the entries.
    ULARGE_INTEGER cut{20};
    stream->SetSize(cut);
    EXPECT_TRUE(FAILED(pb->Load(stream)));
    pc->Release();
    pb->Release();
    later->Release();
    stream->Release();
}

// A stream that breaks after some entries (cut short, or an entry of a type that
// is not stored) leaves every property as it was, the extent included.
TEST(ImageCtrlPersist, BrokenStreamChangesNothing) {
    Control a;
    for (Entry& e : Changed()) ASSERT_EQ(a.Put(e.name, e.value), S_OK) << orvo::Utf8FromUtf16(e.name);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &stream), S_OK);
    IPersistStreamInit* pa = As<IPersistStreamInit>(a.disp, IID_IPersistStreamInit);
    ASSERT_EQ(pa->Save(stream, TRUE), S_OK);
    pa->Release();
    STATSTG st{};
    // Without the no-name flag Stat would allocate a name string that the test would have to free.
    ASSERT_EQ(stream->Stat(&st, 1 /* no name */), S_OK);
    const ULONG full = ULONG(st.cbSize.QuadPart);
    std::vector<uint8_t> bytes(full);
    Rewind(stream);
    ULONG got = 0;
    stream->Read(bytes.data(), full, &got);
    ASSERT_EQ(got, full);
    stream->Release();

    // The last entry's type word made unknown, and the stream cut in its last entry;
    // both with another width in the extent.
    bytes[4] = 100, bytes[5] = bytes[6] = bytes[7] = 0;
    // Both broken streams carry the changed width, 100 in bytes 4 to 7 with the low byte first. A
    // loader that applied the extent before it had read everything would be caught by the check
    // for 5080.
    std::vector<uint8_t> badType = bytes;
    badType[full - 4] = 0x7F;
    // Everything before the last entry is still complete, so a loader that set each property as it
    // read it would have changed nearly all of them by the time it failed.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
    for (const auto* broken : {&badType, &cut}) {
        Control b;
        // Taken from the fresh control before the load. The stream holds other values, for example
        // 640 for an ImageWidth that starts at 512, so a partial load would show.
        const double before[] = {b.Get(u"BackColor"), b.Get(u"ImageWidth"), b.Get(u"LineWidth")};
        IStream* s = nullptr;
        ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &s), S_OK);
        s->Write(broken->data(), ULONG(broken->size()), nullptr);
        Rewind(s);
        IPersistStreamInit* pb = As<IPersistStreamInit>(b.disp, IID_IPersistStreamInit);
        EXPECT_TRUE(FAILED(pb->Load(s)));
        SIZEL extent{};
        IOleObject* ole = As<IOleObject>(b.disp, IID_IOleObject);
        ole->GetExtent(DVASPECT_CONTENT, &extent);
        ole->Release();
        EXPECT_EQ(extent.cx, 5080);
        EXPECT_EQ(b.Get(u"BackColor"), before[0]);
        EXPECT_EQ(b.Get(u"ImageWidth"), before[1]);
        EXPECT_EQ(b.Get(u"LineWidth"), before[2]);
        EXPECT_TRUE(b.sink.events.empty());
        pb->Release();
        s->Release();
    }
}

TEST(ImageCtrlPersist, PropertyBagRoundTripAndTheSiteFont) {
    IPropertyBag* bag = nullptr;
    ASSERT_EQ(orvo::forms::CreateMemoryPropertyBag(&bag), S_OK);
    {
        // The scope ends the first control before the bag is read, so the bag has to hold the
        // values on its own.
        Control a;
        for (Entry& e : Changed()) ASSERT_EQ(a.Put(e.name, e.value), S_OK);
        IPersistPropertyBag* p = As<IPersistPropertyBag>(a.disp, IID_IPersistPropertyBag);
        // The second TRUE asks for all properties to be saved, including those that still have
        // their default value.
        ASSERT_EQ(p->Save(bag, TRUE, TRUE), S_OK);
        p->Release();
    }
    VARIANT cx;
    VariantInit(&cx);
    ASSERT_EQ(bag->Read(u"_cx", &cx, nullptr), S_OK);
    // The variant went in empty, which leaves the type to the bag; the extent is expected as an
    // unsigned 32-bit value.
    EXPECT_EQ(cx.vt, VT_UI4);
    EXPECT_EQ(cx.ulVal, 5080u);

    // Sited through the container from the bag; the site has no ambient font.
    Control b;
    orvo::forms::ControlSite* site = orvo::forms::ControlSite::Create();
    // The test makes no Load call of its own: passing the bag to Site is what has to bring the
    // saved values into b.
    ASSERT_EQ(site->Site(b.disp, 0, RECT{0, 0, 10, 10}, nullptr, bag), S_OK);
    for (const Entry& e : Changed()) EXPECT_EQ(b.Get(e.name), e.readBack) << orvo::Utf8FromUtf16(e.name);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(b.Call(u"Font", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_DISPATCH);
    // A VT_DISPATCH variant may carry a null pointer when there is no font, so the type check
    // alone is not enough before the query below.
    ASSERT_NE(r.pdispVal, nullptr);
    IFont* f = nullptr;
    r.pdispVal->QueryInterface(IID_IFont, reinterpret_cast<void**>(&f));
    BSTR name = nullptr;
    BOOL bold = FALSE, italic = FALSE;
    CY size{};
    f->get_Name(&name);
    f->get_Bold(&bold);
    f->get_Italic(&italic);
    f->get_Size(&size);
    // No font was put into the first control and none was given to the site, so this is the
    // fallback font: bold, italic and 140000 / 10000 = 14 points.
    EXPECT_EQ(std::u16string(name), u"times new roman");
    EXPECT_TRUE(bold);
    EXPECT_TRUE(italic);
    EXPECT_EQ(size.int64, 140000);
    SysFreeString(name);
    f->Release();
    VariantClear(&r);
    site->Close();
    site->Release();
    bag->Release();
}

TEST(ImageCtrlPersist, AmbientFontIsClonedAtSiteTime) {
    FONTDESC fd{sizeof(FONTDESC), const_cast<LPOLESTR>(u"Tahoma"), CY{90000}, 400, 0, FALSE, FALSE, FALSE};
    IDispatch* ambient = nullptr;
    ASSERT_EQ(OleCreateFontIndirect(&fd, IID_IDispatch, reinterpret_cast<void**>(&ambient)), S_OK);
    Control c;
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(c.Call(u"Font", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_TRUE(r.vt == VT_EMPTY || (r.vt == VT_DISPATCH && !r.pdispVal));  // no site, no font
    VariantClear(&r);
    orvo::forms::ControlSite* site = orvo::forms::ControlSite::Create();
    // Has to come before Site, because the control takes its copy of the ambient font while it is
    // being sited.
    site->SetAmbientFont(ambient);
    ASSERT_EQ(site->Site(c.disp, 0, RECT{0, 0, 10, 10}), S_OK);
    // Changing the host's font afterwards leaves the control's clone alone.
    IFont* host = nullptr;
    ambient->QueryInterface(IID_IFont, reinterpret_cast<void**>(&host));
    BSTR other = SysAllocString(u"Courier");
    // Renames the host's font object in place. If the control shared that object instead of
    // holding a clone, the name read below would be Courier and not Tahoma.
    host->put_Name(other);
    SysFreeString(other);
    host->Release();
    ASSERT_EQ(c.Call(u"Font", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    IFont* f = nullptr;
    r.pdispVal->QueryInterface(IID_IFont, reinterpret_cast<void**>(&f));
    BSTR name = nullptr;
    f->get_Name(&name);
    EXPECT_EQ(std::u16string(name), u"Tahoma");
    // A change of the control's own font reaches it through its sink and repaints (view change).
    const int before = site->ViewChanges();
    BSTR courier = SysAllocString(u"Courier");
    // f is the control's own font object and not a copy of it, so changing it here has to notify
    // the control without any property put.
    f->put_Name(courier);
    SysFreeString(courier);
    EXPECT_GT(site->ViewChanges(), before);
    SysFreeString(name);
    f->Release();
    VariantClear(&r);
    site->Close();
    site->Release();
    ambient->Release();
}

// The storage form holds the stream form in a stream named "Contents".
TEST(ImageCtrlPersist, StorageRoundTrip) {
    IStorage* storage = nullptr;
    ASSERT_EQ(orvo::forms::CreateMemoryStorage(&storage), S_OK);
    Control a;
    for (Entry& e : Changed()) ASSERT_EQ(a.Put(e.name, e.value), S_OK);
    IPersistStorage* pa = As<IPersistStorage>(a.disp, IID_IPersistStorage);
    ASSERT_EQ(pa->Save(storage, FALSE), S_OK);
    pa->Release();
    IStream* contents = nullptr;
    ASSERT_EQ(storage->OpenStream(u"Contents", nullptr, STGM_READ, 0, &contents), S_OK);
    // The first four bytes are the same version word that begins the plain stream form.
    DWORD version = 0;
    contents->Read(&version, 4, nullptr);
    EXPECT_EQ(version, 0x0300u);
    contents->Release();

    Control b;
    IPersistStorage* pb = As<IPersistStorage>(b.disp, IID_IPersistStorage);
    ASSERT_EQ(pb->Load(storage), S_OK);
    pb->Release();
    for (const Entry& e : Changed()) EXPECT_EQ(b.Get(e.name), e.readBack) << orvo::Utf8FromUtf16(e.name);
    storage->Release();
}
