// Object containers through IDispatch: the "PH32" file, the VARIANT set, the
// 16-bit array and the clipboard, byte for byte; ids and label links; lying
// counts; Copy and Paste between controls and between processes; mutated
// files and blocks read without harm.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "imagectrl_objects_support.h"

using namespace imagectrl_test;
using namespace objects_test;

namespace {

// Dispatch ids of two events the control raises. The sink records the events, and sink.Of() picks
// out one kind by such an id.
enum : DISPID { kNewObject = 16, kChangeSelection = 13 };

// A file that cannot be opened gives an empty vector and no error, so check the size before
// reading at a fixed offset.
std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Opening for output truncates, so a shorter block leaves no tail of an older file under the same
// name. The stream closes on return, and the bytes can then be read by the control.
void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Little-endian, from any alignment. The bytes are widened to unsigned before the shifts, so a
// high top byte does not overflow a signed int: FB FF FF FF gives -5. There is no bounds check; at
// + 4 must not pass the end.
int32_t I32(const std::vector<uint8_t>& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}
// Little-endian like I32: E9 03 is 0x03E9, record type 1001, and 39 30 is 12345. The caller makes
// sure that two bytes are there.
int16_t I16(const std::vector<uint8_t>& b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }

// Overwrites four bytes in place and never grows the vector, so at + 4 must lie within it. Used to
// forge counts and sizes in saved blocks.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// Record types and body sizes from offset on.
std::vector<std::pair<int16_t, int32_t>> Records(const std::vector<uint8_t>& b, size_t at) {
    std::vector<std::pair<int16_t, int32_t>> out;
    // A record is a two-byte type, a four-byte body size and the body, so at least six bytes must
    // be left to read a header. The records start at 20 in a file, at 6 in the VARIANT set and at
    // 0 in the 16-bit form.
    while (at + 6 <= b.size()) {
        out.push_back({I16(b, at), I32(b, at + 2)});
        // A negative size counts as zero, so each step moves at least six bytes and the loop ends.
        // A three-byte body at 20 puts the next header at 29. A size past the end is still listed,
        // then the walk stops.
        at += 6 + size_t(std::max(0, I32(b, at + 2)));
    }
    return out;
}

// Format 0 is the file form. SaveObjects takes its argument by reference, hence OutVariant around
// the name; the string stays ours and is freed after the call.
HRESULT SaveFile(Control& c, const std::filesystem::path& p) {
    VARIANT name = Str(orvo::ToUtf16(p.string()));
    HRESULT hr = c.Method(u"SaveObjects", {Var(0), OutVariant(&name)});
    VariantClear(&name);
    return hr;
}

// Here the name goes in by value, unlike in SaveFile. S_OK does not prove that something was read:
// a missing file and a foreign one return it too, so tests look at the objects afterwards.
HRESULT LoadFile(Control& c, const std::filesystem::path& p) {
    VARIANT name = Str(orvo::ToUtf16(p.string()));
    HRESULT hr = c.Method(u"LoadObjects", {Var(0), name});
    VariantClear(&name);
    return hr;
}

// The control's font, as a site gives it.
void GiveFont(Control& c) {
    VARIANT v = FontVariant(u"DejaVu Sans", 100000, FW_NORMAL, FALSE);
    EXPECT_EQ(c.Put(u"Font", v), S_OK);
    VariantClear(&v);
}

// A rectangle, a line with a length label and a free text.
struct Scene {
    // Ids in the control that made the scene. The line's label has no field here; tests reach it
    // through LabelId on the line.
    LONG rect, line, text;
};

// The order of creation is the order of the saved records: 1001, 1003, then 1008 twice, since the
// label is a text object of its own. Tests index records and ids by this order, so a change here
// breaks them.
Scene MakeScene(Control& c) {
    Scene s{};
    s.rect = Create(c, 1001, {10, 20, 110, 70});
    s.line = Create(c, 1003, {5, 100, 105, 100});
    // Label type 6 shows the length. The line runs from x 5 to x 105 at one height, which gives
    // "Length: 100.00".
    Label(c, s.line, 6);
    std::vector<LONG> text{200, 10, 0, 0, 3, 0, 0};
    LONG word = 0;
    // Four bytes take in the terminating zero of "abc". On a little-endian machine the LONG is
    // 0x00636261, the value the 16-bit test writes out as a literal.
    std::memcpy(&word, "abc", 4);
    text.push_back(word);
    s.text = Create(c, 1008, text);
    return s;
}

}  // namespace

TEST(ImageCtrlContainers, FileFormatBytesAndReadingBack) {
    TempDir dir;
    Control a;
    ASSERT_EQ(a.Method(u"NewImage", {Var(300), Var(200), Var(8)}), S_OK);
    const Scene s = MakeScene(a);
    // The region of interest is set so that the count of 4 below can show it is left out of the
    // file.
    ASSERT_EQ(a.Method(u"SetRoi", {Var(5), Var(5), Var(20), Var(20)}), S_OK);
    a.Put(u"Dirty", VarB(-1));
    const auto file = dir.path / "objects.ph";
    ASSERT_EQ(SaveFile(a, file), S_OK) << a.lastError;
    EXPECT_EQ(a.Get(u"Dirty"), 0);
    const std::vector<uint8_t> b = ReadFile(file);
    ASSERT_GE(b.size(), 20u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "PH32");
    // After the four magic bytes come four 32-bit values: width at 4, height at 8, the stretch
    // flag at 12 and the record count at 16. Records start at 20.
    EXPECT_EQ(I32(b, 4), 300);
    EXPECT_EQ(I32(b, 8), 200);
    EXPECT_EQ(I32(b, 12), a.Get(u"Stretch") ? 1 : 0);
    EXPECT_EQ(I32(b, 16), 4) << "rectangle, line, its label, text; no ROI record";
    const auto recs = Records(b, 20);
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].first, 1001);
    EXPECT_EQ(recs[1].first, 1003);
    EXPECT_EQ(recs[2].first, 1008);
    EXPECT_EQ(recs[3].first, 1008);
    // A second walk that trusts the sizes alone. Ending exactly at the file's size shows that the
    // sizes add up and that nothing follows the last record.
    size_t at = 20;
    for (auto& r : recs) {
        EXPECT_EQ(I16(b, at + 6), 2) << "body version";
        at += 6 + size_t(r.second);
    }
    EXPECT_EQ(at, b.size());
    // Offset 28 is the file header of 20, the record header of 6 and the body version of 2; the id
    // comes next in the body.
    EXPECT_EQ(I32(b, 20 + 8), s.rect) << "the record carries the id";

    // Read back into a control with other objects and a different layout.
    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(50), Var(50), Var(8)}), S_OK);
    // One object in each of two layers, so that the load has something to clear in both. The layer
    // is set back to 0 before the load.
    Create(c, 1002, {0, 0, 5, 5});
    c.Object()->SetObjectLayer(1);
    Create(c, 1003, {0, 0, 40, 40});
    c.Object()->SetObjectLayer(0);
    // Creating the image and the objects may raise events of its own; clearing them here leaves
    // the events of the load alone to be checked.
    c.sink.events.clear();
    ASSERT_EQ(LoadFile(c, file), S_OK) << c.lastError;
    EXPECT_TRUE(c.sink.Of(7).empty()) << "no ZoomChanged";
    EXPECT_TRUE(c.Object()->GetLayer(1).empty()) << "localizer lines go";
    EXPECT_EQ(c.Get(u"ImageWidth"), 300);
    EXPECT_EQ(c.Get(u"ImageHeight"), 200);
    EXPECT_EQ(c.Get(u"Dirty"), 0);
    const std::vector<LONG> ids = Ids(c, u"Objects");
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(Data(c, ids[0]), Data(a, s.rect));
    EXPECT_EQ(Data(c, ids[1]), Data(a, s.line));
    EXPECT_GT(ids[0], s.text) << "new ids past every id read";
    // The file stores the label link by old id, while the objects get new ones, so the link must
    // be translated as well. The label was the third record, hence ids[2].
    EXPECT_EQ(LabelId(c, ids[1]), ids[2]) << "the label link survives";
    EXPECT_EQ(LabelText(c, ids[1]), "Length: 100.00");

    // Selected objects only, in selection order.
    ASSERT_EQ(a.Method(u"SelectObject", {Var(s.text), VarB(0)}), S_OK);
    // VARIANT_TRUE adds to the selection, VARIANT_FALSE above starts a new one. The text was
    // selected first, so it is written before the rectangle although it was created later.
    ASSERT_EQ(a.Method(u"SelectObject", {Var(s.rect), VarB(-1)}), S_OK);
    ASSERT_EQ(SaveFile(a, file), S_OK);
    const std::vector<uint8_t> sel = ReadFile(file);
    EXPECT_EQ(I32(sel, 16), 2);
    const auto selRecs = Records(sel, 20);
    ASSERT_EQ(selRecs.size(), 2u);
    EXPECT_EQ(selRecs[0].first, 1008);
    EXPECT_EQ(selRecs[1].first, 1001);
}

TEST(ImageCtrlContainers, VariantFormKeepsIdsAndRoundTripsByteIdentical) {
    TempDir dir;
    Control a;
    // Both controls get the same font and image size, so that a difference in the bytes points to
    // the objects and not to the setup.
    GiveFont(a);
    ASSERT_EQ(a.Method(u"NewImage", {Var(300), Var(200), Var(8)}), S_OK);
    const Scene s = MakeScene(a);
    const std::vector<uint8_t> set = SaveBytes(a, 3);
    ASSERT_GE(set.size(), 6u);
    // The set begins with three 16-bit values: 6, 2 and the record count. The records follow at
    // offset 6, with no image size or stretch flag as in the file.
    EXPECT_EQ(I16(set, 0), 6);
    EXPECT_EQ(I16(set, 2), 2);
    EXPECT_EQ(I16(set, 4), 4);
    EXPECT_EQ(Records(set, 6).size(), 4u);

    Control b;
    GiveFont(b);
    ASSERT_EQ(b.Method(u"NewImage", {Var(300), Var(200), Var(8)}), S_OK);
    // An object that is not in the set. The ids can match those of the first control only if the
    // load replaces what was there.
    Create(b, 1002, {0, 0, 5, 5});
    ASSERT_EQ(LoadBytes(b, 3, set), S_OK) << b.lastError;
    EXPECT_EQ(Ids(b, u"Objects"), Ids(a, u"Objects")) << "the VARIANT form keeps the ids";
    EXPECT_EQ(LabelId(b, s.line), LabelId(a, s.line));
    const std::vector<uint8_t> again = SaveBytes(b, 3);
    EXPECT_EQ(again, set) << "byte for byte";
    for (size_t i = 0; i < std::min(again.size(), set.size()); ++i)
        if (again[i] != set[i])
            ADD_FAILURE() << "first difference at " << i << ": " << int(set[i]) << " -> " << int(again[i]);
    // The file written from the copy equals the file of the original.
    ASSERT_EQ(SaveFile(a, dir.path / "a.ph"), S_OK);
    ASSERT_EQ(SaveFile(b, dir.path / "b.ph"), S_OK);
    EXPECT_EQ(ReadFile(dir.path / "a.ph"), ReadFile(dir.path / "b.ph"));
    // A file read back and written again differs only by the new ids.
    Control c;
    ASSERT_EQ(LoadFile(c, dir.path / "a.ph"), S_OK);
    ASSERT_EQ(SaveFile(c, dir.path / "c.ph"), S_OK);
    // Only the sizes can be compared: the reloaded objects carry new ids, and an id takes four
    // bytes whatever its value.
    EXPECT_EQ(ReadFile(dir.path / "c.ph").size(), ReadFile(dir.path / "a.ph").size());

    // Only a region of interest: a header with count 0; nothing at all: VT_EMPTY.
    Control roi;
    ASSERT_EQ(roi.Method(u"NewImage", {Var(100), Var(100), Var(8)}), S_OK);
    VARTYPE vt = 0;
    EXPECT_TRUE(SaveBytes(roi, 3, &vt).empty());
    EXPECT_EQ(vt, VT_EMPTY);
    ASSERT_EQ(roi.Method(u"SetRoi", {Var(5), Var(5), Var(20), Var(20)}), S_OK);
    // The three header values 6, 2 and 0 in little-endian order, with no records behind them.
    EXPECT_EQ(SaveBytes(roi, 3), (std::vector<uint8_t>{6, 0, 2, 0, 0, 0}));
    // VT_EMPTY clears everything in format 3 and nothing in format 2.
    VARIANT empty;
    VariantInit(&empty);
    ASSERT_EQ(b.Method(u"LoadObjects", {Var(2), empty}), S_OK);
    EXPECT_EQ(b.Get(u"ObjectCount"), 4);
    ASSERT_EQ(b.Method(u"LoadObjects", {Var(3), empty}), S_OK);
    EXPECT_EQ(b.Get(u"ObjectCount"), 0);
}

TEST(ImageCtrlContainers, SixteenBitFormWithPositionMark) {
    Control a;
    ASSERT_EQ(a.Method(u"NewImage", {Var(300), Var(200), Var(8)}), S_OK);
    // The position mark is created first but expected as the last record, so this order tests that
    // it is moved to the end.
    Create(a, 6, {50, 50});
    const LONG rect = Create(a, 1001, {10, 20, 110, 70});
    Create(a, 1008, {200, 10, 0, 0, 3, 0, 0, 0x00636261});
    const std::vector<uint8_t> bytes = SaveBytes(a, 2);
    // This form has no header and no count; the records begin at the first byte and run to the end
    // of the block.
    const auto recs = Records(bytes, 0);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].first, 1001);
    EXPECT_EQ(recs[1].first, 1008);
    EXPECT_EQ(recs[2].first, 1002) << "the position mark as an ellipse, last";

    Control b;
    ASSERT_EQ(b.Method(u"NewImage", {Var(300), Var(200), Var(8)}), S_OK);
    Create(b, 1003, {0, 0, 9, 9});
    ASSERT_EQ(LoadBytes(b, 2, bytes, 10, 20), S_OK) << b.lastError;
    const std::vector<LONG> ids = Ids(b, u"Objects");
    ASSERT_EQ(ids.size(), 3u);
    // The two extra arguments of the load, 10 and 20, are subtracted from the coordinates: {10,
    // 20, 110, 70} becomes {0, 0, 100, 50}.
    EXPECT_EQ(Data(b, ids[0]), (std::vector<LONG>{0, 0, 100, 50}));
    LONG shape = 0;
    // The mark does not come back as a mark: once read from this form it is a plain ellipse.
    b.Method(u"DrawShapeFromId", {Var(ids[2]), OutLong(&shape)});
    EXPECT_EQ(shape, 1002);
    EXPECT_NE(ids[0], rect + 1000) << "new ids";
    // A type without a 16-bit reader is skipped by its size; a size past the end stops.
    std::vector<uint8_t> odd{0x0B, 0x04, 4, 0, 0, 0, 1, 2, 3, 4};  // 1035: unknown, 4 bytes
    odd.insert(odd.end(), bytes.begin(), bytes.end());
    // The bytes E9 03 are 1001 and FF FF 00 00 are 65535, with no body behind them. The three good
    // records in the middle must load in spite of the odd ones on both sides.
    odd.insert(odd.end(), {0xE9, 0x03, 0xFF, 0xFF, 0, 0});  // 1001 claiming 65535 bytes
    ASSERT_EQ(LoadBytes(b, 2, odd), S_OK);
    EXPECT_EQ(b.Get(u"ObjectCount"), 3);
    VARIANT s = Str(u"no");
    EXPECT_EQ(b.Method(u"LoadObjects", {Var(2), s}), DISP_E_EXCEPTION);
    EXPECT_EQ(b.lastError, "Type Mismatch in Parameter. Pass a byte array");
    VariantClear(&s);
}

TEST(ImageCtrlContainers, LyingCountsAndDamagedRecords) {
    TempDir dir;
    Control a;
    ASSERT_EQ(a.Method(u"NewImage", {Var(300), Var(200), Var(8)}), S_OK);
    Create(a, 1001, {10, 20, 110, 70});
    Create(a, 1003, {5, 100, 105, 100});
    ASSERT_EQ(SaveFile(a, dir.path / "two.ph"), S_OK);
    std::vector<uint8_t> file = ReadFile(dir.path / "two.ph");
    // Two records are really there. Counts of 3 and 0x7FFFFFFF must stop at 2, a count of 1 loads
    // one, and -5 loads none.
    for (int32_t n : {3, 0x7FFFFFFF, -5, 1}) {
        std::vector<uint8_t> f = file;
        PutI32(f, 16, n);
        WriteFile(dir.path / "lying.ph", f);
        Control c;
        // The ellipse must be gone after the load, even with the negative count, where the
        // expected total is 0.
        Create(c, 1002, {0, 0, 4, 4});
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(LoadFile(c, dir.path / "lying.ph"), S_OK) << n;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << n << ": no endless loop";
        EXPECT_EQ(c.Get(u"ObjectCount"), n < 0 ? 0 : std::min(n, 2)) << n;
    }
    // A record cut in the middle: the whole records before it load, no half object.
    std::vector<uint8_t> cut(file.begin(), file.end() - 5);
    WriteFile(dir.path / "cut.ph", cut);
    Control c;
    ASSERT_EQ(LoadFile(c, dir.path / "cut.ph"), S_OK);
    EXPECT_EQ(c.Get(u"ObjectCount"), 1);
    // An unknown record type is skipped by its size; one claiming more than the file ends the read.
    std::vector<uint8_t> unknown(file.begin(), file.begin() + 20);
    // The count takes in the unknown record as well as the two real ones, while the control ends
    // up with two objects.
    PutI32(unknown, 16, 3);
    unknown.insert(unknown.end(), {0x39, 0x30, 3, 0, 0, 0, 7, 7, 7});  // type 12345, 3 bytes
    unknown.insert(unknown.end(), file.begin() + 20, file.end());
    WriteFile(dir.path / "unknown.ph", unknown);
    Control u;
    ASSERT_EQ(LoadFile(u, dir.path / "unknown.ph"), S_OK);
    EXPECT_EQ(u.Get(u"ObjectCount"), 2);
    // Not a file of ours: nothing changes.
    WriteFile(dir.path / "other.ph", {'P', 'H', '3', '3', 0, 0});
    // The magic differs in its last byte only. The call still returns S_OK, so the unchanged
    // object count is what shows that the file was refused.
    ASSERT_EQ(LoadFile(u, dir.path / "other.ph"), S_OK);
    EXPECT_EQ(u.Get(u"ObjectCount"), 2);
    ASSERT_EQ(LoadFile(u, dir.path / "missing.ph"), S_OK);
    EXPECT_EQ(u.Get(u"ObjectCount"), 2);
    // The set form: count 5 with one record.
    std::vector<uint8_t> set = SaveBytes(a, 3);
    // Offset 4 is the low byte of the 16-bit count.
    set[4] = 5;
    // Keeps the set header of 6, the first record's header of 6 and its body, whose size stands at
    // offset 8, after the two-byte type at 6.
    std::vector<uint8_t> one(set.begin(), set.begin() + 6 + 6 + I32(set, 8));
    Control v;
    ASSERT_EQ(LoadBytes(v, 3, one), S_OK);
    EXPECT_EQ(v.Get(u"ObjectCount"), 1);
    // Wrong kinds and formats.
    VARIANT n = Var(5);
    EXPECT_EQ(v.Method(u"LoadObjects", {Var(0), n}), DISP_E_EXCEPTION);
    EXPECT_EQ(v.lastError, "Paramater not BSTR");
    EXPECT_EQ(v.Method(u"LoadObjects", {Var(3), n}), DISP_E_EXCEPTION);
    EXPECT_EQ(v.lastError, "Type Mismatch in Parameter. Pass a byte array");
    // Called on the object itself and not through Invoke, so the plain HRESULT comes back where
    // Method would report DISP_E_EXCEPTION.
    EXPECT_EQ(v.Object()->LoadObjects(IoFormatConstants(4), n, 0, 0), E_INVALIDARG);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(v.Object()->SaveObjects(IoFormatConstants(-1), &r), E_INVALIDARG);
    EXPECT_EQ(v.Get(u"ObjectCount"), 1) << "errors change nothing";
}

TEST(ImageCtrlContainers, SavingToAFileThatCannotBeWrittenKeepsTheDirtyFlag) {
    Control c;
    Create(c, 1001, {10, 20, 110, 70});
    c.Put(u"Dirty", VarB(-1));
    // The folder does not exist, so the file cannot be created. Dirty may be cleared only by a
    // save that worked.
    EXPECT_EQ(SaveFile(c, "/nonexistent-folder/objects.ph"), DISP_E_EXCEPTION);
    EXPECT_NE(c.Get(u"Dirty"), 0) << "the edits are not saved";
    VARIANT n = Var(3);
    EXPECT_EQ(c.Method(u"SaveObjects", {Var(0), OutVariant(&n)}), S_OK) << "no name: nothing written";
}

TEST(ImageCtrlContainers, CopyAndPasteBetweenControls) {
    Control a(200, 200), b(200, 200);
    const LONG rect = Create(a, 1001, {10, 20, 110, 70});
    const LONG line = Create(a, 1003, {5, 100, 105, 100});
    Label(a, line, 6);
    // Nothing selected: the clipboard keeps what it holds.
    OpenClipboard(0);
    // The clipboard is shared state and may hold a block from an earlier test. Emptied first, it
    // shows whether the Copy without a selection put anything there.
    EmptyClipboard();
    CloseClipboard();
    SendMessageW(a.hwnd, WM_COMMAND, 32774, 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatA("Pelk32WB")));

    ASSERT_EQ(a.Method(u"SelectObject", {Var(line), VarB(0)}), S_OK);
    SendMessageW(a.hwnd, WM_COMMAND, 32774, 0);  // Copy
    ASSERT_TRUE(OpenClipboard(0));
    HANDLE h = GetClipboardData(RegisterClipboardFormatA("Pelk32WB"));
    ASSERT_NE(h, HANDLE(0));
    const auto* p = static_cast<const uint8_t*>(GlobalLock(HGLOBAL(h)));
    // The bytes are copied while the block is locked and the clipboard open. The handle belongs to
    // the clipboard, so it is unlocked here but not freed.
    std::vector<uint8_t> block(p, p + GlobalSize(HGLOBAL(h)));
    GlobalUnlock(HGLOBAL(h));
    CloseClipboard();
    EXPECT_EQ(I16(block, 4), 2) << "the line and its unselected label";
    const auto recs = Records(block, 6);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].first, 1003);
    EXPECT_EQ(recs[1].first, 1008);

    const LONG old = Create(b, 1002, {0, 0, 5, 5});
    ASSERT_EQ(b.Method(u"SelectObject", {Var(old), VarB(0)}), S_OK);
    // Cleared after the selection was made, so that the check for no ChangeSelection event below
    // sees the paste alone.
    b.sink.events.clear();
    b.Put(u"Dirty", VarB(0));
    SendMessageW(b.hwnd, WM_COMMAND, 32775, 0);  // Paste
    const auto news = b.sink.Of(kNewObject);
    ASSERT_EQ(news.size(), 2u);
    // The label is announced before its line, although the line comes first in the block. So the
    // line's event can already carry the id of an existing label in its second argument; for the
    // label that argument is 0.
    const LONG labelId = LONG(news[0].args[0]);
    const LONG lineId = LONG(news[1].args[0]);
    EXPECT_EQ(news[0].args[1], 0);
    EXPECT_EQ(news[1].args[1], labelId);
    EXPECT_EQ(LabelId(b, lineId), labelId);
    EXPECT_EQ(Data(b, lineId), Data(a, line));
    EXPECT_EQ(LabelText(b, lineId), LabelText(a, line));
    EXPECT_TRUE(Ids(b, u"AffectedObjects").empty()) << "the old selection is gone, the new objects not selected";
    EXPECT_TRUE(b.sink.Of(kChangeSelection).empty());
    EXPECT_NE(b.Get(u"Dirty"), 0);
    // Twice: independent copies.
    VARIANT none;
    VariantInit(&none);
    ASSERT_EQ(b.Method(u"LoadObjects", {Var(1), none}), S_OK);
    const std::vector<LONG> ids = Ids(b, u"Objects");
    // One old ellipse and two pastes of a line with its label make five. The set then shows that
    // no id was given twice.
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(std::set<LONG>(ids.begin(), ids.end()).size(), ids.size());

    // Cut: copy, then the selection goes.
    ASSERT_EQ(a.Method(u"SelectObject", {Var(rect), VarB(0)}), S_OK);
    SendMessageW(a.hwnd, WM_COMMAND, 32773, 0);
    // Cutting the rectangle leaves the line and its label.
    EXPECT_EQ(a.Get(u"ObjectCount"), 2);
    b.sink.events.clear();
    ASSERT_EQ(b.Method(u"LoadObjects", {Var(1), none}), S_OK);
    ASSERT_EQ(b.sink.Of(kNewObject).size(), 1u);
    EXPECT_EQ(Data(b, LONG(b.sink.Of(kNewObject)[0].args[0])), (std::vector<LONG>{10, 20, 110, 70}));
    // Delete from the menu.
    ASSERT_EQ(a.Method(u"SelectAll", {}), S_OK);
    SendMessageW(a.hwnd, WM_COMMAND, 32776, 0);
    EXPECT_EQ(a.Get(u"ObjectCount"), 0);
}

// Copy in one process, Paste in another: both under one X server.
TEST(ImageCtrlContainers, PasteInASecondProcess) {
    const char* role = std::getenv("ORVO_CLIP_ROLE");
    const char* flag = std::getenv("ORVO_CLIP_FLAG");
    // The same test body plays three parts. Without the two variables it is the parent, which
    // starts this program twice with them set; each child does its half and returns before the
    // parent's code.
    if (role && flag) {
        Control c(100, 100);
        if (std::string(role) == "copy") {
            const LONG line = Create(c, 1003, {5, 10, 95, 10});
            Label(c, line, 6);
            c.Method(u"SelectObject", {Var(line), VarB(0)});
            VARIANT unused;
            VariantInit(&unused);
            c.Method(u"SaveObjects", {Var(1), OutVariant(&unused)});
            // The marker is written after the copy, so the pasting side does not start before
            // there is something on the clipboard.
            WriteFile(std::string(flag) + ".copied", {1});
            // Serve the clipboard until the other side is done.
            for (int i = 0; i < 400 && !std::filesystem::exists(std::string(flag) + ".done"); ++i) {
                // Under X11 the owner of the clipboard hands over the data on request, so this
                // process must stay alive and handle its messages while the other one pastes. 400
                // rounds of 50 ms limit the wait to about 20 seconds if the paste never finishes.
                c.Pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        } else {
            VARIANT none;
            VariantInit(&none);
            ASSERT_EQ(c.Method(u"LoadObjects", {Var(1), none}), S_OK);
            std::string report;
            for (LONG id : Ids(c, u"Objects")) {
                for (LONG v : Data(c, id)) report += std::to_string(v) + ",";
                report += "|";
            }
            std::vector<LONG> ids = Ids(c, u"Objects");
            if (!ids.empty()) report += LabelText(c, ids[0]);
            // The file is both the result for the parent and the signal that lets the copying side
            // stop.
            WriteFile(std::string(flag) + ".done", std::vector<uint8_t>(report.begin(), report.end()));
        }
        return;
    }
    if (std::system("command -v xvfb-run >/dev/null") != 0) GTEST_SKIP() << "xvfb-run is missing";
    TempDir dir;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string flagPath = (dir.path / "clip").string();
    // The filter keeps the children to this one test. They append to one log, since both may write
    // to it at the same time.
    const std::string filter = " --gtest_filter=ImageCtrlContainers.PasteInASecondProcess >>'" +
                               (dir.path / "children.log").string() + "' 2>&1";
    // The copying child runs in the background, and the loop waits up to 200 times 0.1 seconds for
    // its marker before the paste. The final wait lets it end before the X server goes away. The
    // xcb platform is what puts both children on that server's clipboard.
    const std::string script = "export QT_QPA_PLATFORM=xcb ORVO_CLIP_FLAG='" + flagPath +
                               "'\n"
                               "ORVO_CLIP_ROLE=copy '" +
                               self + "'" + filter +
                               " &\n"
                               "for i in $(seq 200); do [ -e '" +
                               flagPath +
                               ".copied' ] && break; sleep 0.1; done\n"
                               "ORVO_CLIP_ROLE=paste '" +
                               self + "'" + filter +
                               "\n"
                               "wait\n";
    WriteFile(dir.path / "pair.sh", std::vector<uint8_t>(script.begin(), script.end()));
    const std::string cmd = "xvfb-run -a -s '-screen 0 640x480x24' sh '" + (dir.path / "pair.sh").string() + "'";
    const int rc = std::system(cmd.c_str());
    const std::vector<uint8_t> log = ReadFile(dir.path / "children.log");
    ASSERT_EQ(rc, 0) << cmd << "\n" << std::string(log.begin(), log.end());
    const std::vector<uint8_t> done = ReadFile(flagPath + ".done");
    const std::string report(done.begin(), done.end());
    // The line from x 5 to x 95 gives the length of 90.00. The report shows that the objects
    // arrived; the exit code above tells about the script.
    EXPECT_NE(report.find("5,10,95,10,|"), std::string::npos) << report;
    EXPECT_NE(report.find("Length: 90.00"), std::string::npos) << report;
}

// Mutated files and blocks: read without harm; whatever loads is whole.
TEST(ImageCtrlContainers, MutatedFilesAndBlocks) {
    TempDir dir;
    Control a;
    ASSERT_EQ(a.Method(u"NewImage", {Var(300), Var(200), Var(8)}), S_OK);
    MakeScene(a);
    // More kinds of object than the basic scene holds, so that the changed bytes reach more of the
    // record readers.
    Create(a, 1006, {0, 0, 10, 10, 20, 0, 5, 5});
    Create(a, 1029, {0, 0, 30, 0, 30, 30});
    Create(a, 6, {40, 40});
    Create(a, 1027, {0, 0, 0, 0, 2, 3, 0, 0, 10, 0, 10, 10, 2, 1, 1, 2, 2});
    LONG mid = 0;
    VARIANT name = Str(u"#CIRCLE_CROSS");
    a.Method(u"CreateMetafileObject", {Var(0), name, Var(1), Var(1), Var(9), Var(9), OutLong(&mid)});
    VariantClear(&name);
    Label(a, Create(a, 1001, {1, 1, 50, 50}), 1);
    ASSERT_EQ(SaveFile(a, dir.path / "base.ph"), S_OK);
    const std::vector<uint8_t> file = ReadFile(dir.path / "base.ph");
    const std::vector<uint8_t> set = SaveBytes(a, 3);
    const std::vector<uint8_t> compact = SaveBytes(a, 2);
    const char* seed = std::getenv("ORVO_MUTATION_SEED");
    // The fixed default seed makes a run repeatable; the variable tries another. All rounds draw
    // from one generator, so a failing round can be reached again only by running from the start
    // with the same seed.
    std::mt19937 rng(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261212u);
    // The block is taken by value, so each round starts from the undamaged bytes.
    auto mutate = [&](std::vector<uint8_t> b) {
        const int edits = 1 + int(rng() % 8);
        // A cut at offset 0 empties the block. The loop must stop then, because the next offset
        // would be a remainder by zero.
        for (int e = 0; e < edits && !b.empty(); ++e) {
            const size_t at = rng() % b.size();
            switch (rng() % 5) {
            case 0: b[at] = uint8_t(rng()); break;
            case 1: b[at] ^= uint8_t(1u << (rng() % 8)); break;
            case 2: b.resize(at); break;
            case 3:
                // One time in three the value is the largest positive 32-bit number, which tests
                // sums of offset and size for overflow; otherwise it is random.
                if (at + 4 <= b.size()) PutI32(b, at, int32_t(rng() % 3 == 0 ? 0x7FFFFFFF : rng()));
                break;
            case 4: b.insert(b.begin() + long(at), uint8_t(rng())); break;
            }
        }
        return b;
    };
    // One control goes through all rounds, so damage left behind by one block can still show up in
    // a later one.
    Control c;
    for (int i = 0; i < 2000; ++i) {
        const int kind = i % 3;
        const std::vector<uint8_t> m = mutate(kind == 0 ? file : kind == 1 ? set : compact);
        if (kind == 0) {
            WriteFile(dir.path / "m.ph", m);
            ASSERT_EQ(LoadFile(c, dir.path / "m.ph"), S_OK) << i;
        } else {
            ASSERT_EQ(LoadBytes(c, kind == 1 ? 3 : 2, m), S_OK) << i;
        }
        // What loaded is whole: it can be drawn, written, selected and deleted.
        c.Method(u"SelectAll", {});
        SaveBytes(c, 3);
        SaveBytes(c, 2);
        c.Method(u"MoveObjects", {Var(1), Var(1)});
        c.Method(u"DeleteSelection", {});
        if (i % 50 == 0) {
            // The clipboard block the same way.
            OpenClipboard(0);
            EmptyClipboard();
            const std::vector<uint8_t> blk = mutate(set);
            // At least one byte is asked for, because a movable block of size zero cannot be
            // locked for writing.
            HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, blk.size() ? blk.size() : 1);
            std::memcpy(GlobalLock(g), blk.data(), blk.size());
            GlobalUnlock(g);
            // From here on the clipboard owns the memory, so it must not be freed by the test.
            SetClipboardData(RegisterClipboardFormatA("Pelk32WB"), g);
            CloseClipboard();
            VARIANT none;
            VariantInit(&none);
            ASSERT_EQ(c.Method(u"LoadObjects", {Var(1), none}), S_OK) << i;
        }
    }
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 64, 64);
    HGDIOBJ old = SelectObject(dc, bmp);
    c.Object()->DrawObjects(dc, 0, true);
    // The old bitmap goes back into the device context first, since a bitmap should not be deleted
    // while it is selected there.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

// A label ahead of its owner in a container (selected first, or the owner
// moved to the front) is composed only once the owner is in: with the image's
// 0.5 mm calibration and the owner's new id, in every container.
TEST(ImageCtrlContainers, LabelsAheadOfTheirOwnersShowTheOwnersMeasureAndId) {
    TempDir dir;
    const std::string ct = CalibratedCt(dir.path);
    if (ct.empty()) GTEST_SKIP() << "CT_small or dcmodify missing";
    enum Form { kClip, kVariant, kFile };
    struct Case {
        Form form;
        LONG labelType;
    };
    for (const Case k :
         {Case{kClip, 6}, Case{kClip, 8}, Case{kVariant, 6}, Case{kVariant, 8}, Case{kFile, 6}, Case{kFile, 8}}) {
        SCOPED_TRACE(testing::Message() << "form " << k.form << ", label type " << k.labelType);
        Control a(200, 200), b(200, 200);
        ASSERT_EQ(a.Load(ct), S_OK) << a.lastError;
        ASSERT_EQ(b.Load(ct), S_OK) << b.lastError;
        const LONG line = Create(a, 1003, {10, 20, 110, 20});  // 100 pixels: 50 mm
        Label(a, line, k.labelType);
        const LONG label = LabelId(a, line);
        ASSERT_NE(label, 0);
        // Type 6 shows the calibrated length, 100 pixels at 0.5 mm, and type 8 the id of the
        // owner. The second one reveals whether a loaded label was composed with the old id or the
        // new one.
        ASSERT_EQ(LabelText(a, line), k.labelType == 6 ? "Length: 50.00 mm" : "Id: " + std::to_string(line));
        if (k.form == kClip) {
            // The label first in selection order: it comes first in the block.
            ASSERT_EQ(a.Method(u"SelectObject", {Var(label), VarB(0)}), S_OK);
            ASSERT_EQ(a.Method(u"SelectObject", {Var(line), VarB(-1)}), S_OK);
            SendMessageW(a.hwnd, WM_COMMAND, 32774, 0);  // Copy
            SendMessageW(b.hwnd, WM_COMMAND, 32775, 0);  // Paste
        } else {
            // Move To Front draws the line last, after its label.
            ASSERT_EQ(a.Method(u"SelectObject", {Var(line), VarB(0)}), S_OK);
            SendMessageW(a.hwnd, WM_COMMAND, 32771, 0);
            // The list of objects is in drawing order, so the line at the back of the list will be
            // written after its label.
            ASSERT_EQ(Ids(a, u"Objects").back(), line);
            if (k.form == kVariant) {
                ASSERT_EQ(LoadBytes(b, 3, SaveBytes(a, 3)), S_OK) << b.lastError;
            } else {
                // With a selection, a file holds the selected objects only. The line alone was
                // selected above, so the whole layer is selected to get the label into the file
                // too.
                ASSERT_EQ(a.Method(u"SelectObject", {Var(-1), VarB(0)}), S_OK);  // all of layer 0
                ASSERT_EQ(SaveFile(a, dir.path / "o.ph"), S_OK) << a.lastError;
                ASSERT_EQ(LoadFile(b, dir.path / "o.ph"), S_OK) << b.lastError;
            }
        }
        // The line's new id is not known after a paste or a file load, so it is found as the
        // object that has a label.
        LONG owner = 0;
        for (LONG id : Ids(b, u"Objects"))
            if (LabelId(b, id) != 0) owner = id;
        ASSERT_NE(owner, 0) << "the link survives";
        // For type 8 the text must name the id in the second control. A text carried over
        // unchanged from the first would still show the old id wherever new ones are given.
        EXPECT_EQ(LabelText(b, owner), k.labelType == 6 ? "Length: 50.00 mm" : "Id: " + std::to_string(owner));
    }
}
