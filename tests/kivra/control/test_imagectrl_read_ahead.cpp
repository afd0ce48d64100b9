// A file named to ReadAhead and then loaded gives the image a plain Load
// gives, whatever the file holds; a file replaced meanwhile is read again.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "kivra/KIVRALibInterfaces.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/image/ImageAhead.h"
#include "platform/win32/background.h"
#include "platform/com/bstr.h"
#include "platform/com/comptr.h"
#include "platform/win32/global_lock.h"
#include "imagectrl_exchange_support.h"
#include "tests/kivra/support/image_ahead_support.h"

using namespace imagectrl_test;
using exchange_test::Num;

namespace {

void ReadAhead(Control& c, const std::vector<std::string>& files) {
    orvo::com::ComPtr<IImageReadAhead> ahead;
    ASSERT_EQ(c.disp->QueryInterface(IID_IImageReadAhead, ahead.PutVoid()), S_OK);
    std::vector<orvo::com::Bstr> names;
    std::vector<BSTR> raw;
    for (const std::string& f : files) raw.push_back(names.emplace_back(orvo::ToUtf16(f)).Get());
    EXPECT_EQ(ahead->ReadAhead(ULONG(raw.size()), raw.data()), S_OK);
}

// Whether this process holds file open.
bool IsOpen(const std::string& file) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code e;
        if (std::filesystem::read_symlink(fd.path(), e) == file) return true;
    }
    return false;
}

// The packed DIB of the image, bytes and all; empty without an image.
std::vector<uint8_t> DibBytes(Control& c) {
    const HGLOBAL dib = HGLOBAL(uint32_t(Num(c, u"GetDib", {})));
    if (!dib) return {};
    std::vector<uint8_t> bytes(GlobalSize(dib));
    if (const void* p = GlobalLock(dib)) {
        std::memcpy(bytes.data(), p, bytes.size());
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
    return bytes;
}

struct Loaded {
    HRESULT hr;
    std::string error;
    std::vector<uint8_t> dib;
    double width, center, bits, low, high;
};

Loaded LoadInto(Control& c, const std::string& file) {
    const HRESULT hr = c.Load(file);
    return {hr,
            c.lastError,
            DibBytes(c),
            c.Get(u"WindowWidth"),
            c.Get(u"WindowCenter"),
            c.Get(u"ImageBitCount"),
            c.Get(u"DensityMin"),
            c.Get(u"DensityMax")};
}

using aheadtest::Settled;
using aheadtest::TakeSettled;

// A decode of the test's own: nothing but the file's state when it was read.
std::unique_ptr<AheadImage> Stamped(const std::string& file) {
    auto image = std::make_unique<AheadImage>();
    stat(file.c_str(), &image->stamp);
    return image;
}

}  // namespace

TEST(ImageCtrlReadAhead, LoadGivesTheSameImageAsWithout) {
    if (!std::filesystem::exists(kPydicom + "CT_small.dcm")) GTEST_SKIP() << "pydicom test files are missing";
    TempDir dir;
    const std::string truncated = (dir.path / "cut.dcm").string();
    std::filesystem::copy_file(kPydicom + "CT_small.dcm", truncated);
    std::filesystem::resize_file(truncated, 20000);  // the pixels cut short
    // Padding at CT_small's lowest value (128), alone and as a range, leaves
    // those pixels out of its range.
    std::vector<std::string> padded;
    if (std::system("command -v dcmodify >/dev/null 2>&1") == 0) {
        for (const char* change : {"-m '(0028,0120)=128'", "-m '(0028,0120)=128' -i '(0028,0121)=140'"}) {
            padded.push_back((dir.path / ("padded" + std::to_string(padded.size()) + ".dcm")).string());
            std::filesystem::copy_file(kPydicom + "CT_small.dcm", padded.back());
            const std::string cmd = std::string("dcmodify -nb ") + change + " '" + padded.back() + "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
    }
    // Native, compressed in every family, deflated, big-endian, colour, two
    // frames (left to Load), a cut file and a missing one.
    std::vector<std::string> files = {kPydicom + "CT_small.dcm",
                                      kPydicom + "MR_small_RLE.dcm",
                                      kPydicom + "JPEG-lossy.dcm",
                                      kPydicom + "MR_small_jpeg_ls_lossless.dcm",
                                      kPydicom + "MR_small_jp2klossless.dcm",
                                      kPydicom + "image_dfl.dcm",
                                      kPydicom + "MR_small_bigendian.dcm",
                                      kPydicom + "SC_rgb_jpeg_dcmtk.dcm",
                                      kPydicom + "SC_rgb_rle_2frame.dcm",
                                      truncated,
                                      (dir.path / "missing.dcm").string()};
    files.insert(files.end(), padded.begin(), padded.end());
    Control plain, ahead;
    for (const std::string& file : files) {
        const Loaded want = LoadInto(plain, file);
        ReadAhead(ahead, {file});
        const Loaded got = LoadInto(ahead, file);
        EXPECT_EQ(got.hr, want.hr) << file;
        EXPECT_EQ(got.error, want.error) << file;
        EXPECT_TRUE(got.dib == want.dib) << file;
        EXPECT_EQ(got.width, want.width) << file;
        EXPECT_EQ(got.center, want.center) << file;
        EXPECT_EQ(got.bits, want.bits) << file;
        EXPECT_EQ(got.low, want.low) << file;
        EXPECT_EQ(got.high, want.high) << file;
    }
    // Named ahead and then not loaded: the next file loads as it should.
    ReadAhead(ahead, {kPydicom + "MR_small.dcm"});
    EXPECT_EQ(LoadInto(ahead, kPydicom + "CT_small.dcm").dib, LoadInto(plain, kPydicom + "CT_small.dcm").dib);
    // Several named at once load in any order, each its own file.
    ReadAhead(ahead, {kPydicom + "CT_small.dcm", kPydicom + "MR_small_RLE.dcm", kPydicom + "JPEG-lossy.dcm"});
    for (const char* name : {"JPEG-lossy.dcm", "CT_small.dcm", "MR_small_RLE.dcm"})
        EXPECT_EQ(LoadInto(ahead, kPydicom + name).dib, LoadInto(plain, kPydicom + name).dib) << name;
}

TEST(ImageCtrlReadAhead, OfDicomFilesOnlyASingleFrameOneIsDecodedAhead) {
    if (!std::filesystem::exists(kPydicom + "CT_small.dcm")) GTEST_SKIP() << "pydicom test files are missing";
    struct Case {
        std::string file;
        bool decoded;
    };
    const Case cases[] = {{kPydicom + "CT_small.dcm", true},
                          {kPydicom + "MR_small_RLE.dcm", true},
                          {kPydicom + "SC_rgb_rle_2frame.dcm", false},
                          {kPydicom + "rtplan.dcm", false},  // no pixels
                          {kPydicom + "README.txt", false},
                          {"/no/such/file.dcm", false}};
    ImageAhead ahead;
    std::vector<std::string> all;
    for (const Case& k : cases) all.push_back(k.file);
    ahead.Start(all);
    for (const Case& k : cases) {
        EXPECT_EQ(TakeSettled(ahead, k.file) != nullptr, k.decoded) << k.file;
        EXPECT_EQ(ahead.Take(k.file), nullptr) << k.file << ": taken once";
    }
    ahead.Start({kPydicom + "CT_small.dcm"});
    EXPECT_EQ(ahead.Take(kPydicom + "MR_small.dcm"), nullptr) << "another file";
    ahead.Start({kPydicom + "MR_small.dcm"});
    EXPECT_EQ(ahead.Take(kPydicom + "CT_small.dcm"), nullptr) << "no longer named";
}

// The image files Load reads by their name first (an album's thumbnails) are
// read ahead too, and load as they load without; what that reading fails on,
// and a load that keeps an alpha channel, are Load's own.
TEST(ImageCtrlReadAhead, AnImageFileReadAheadLoadsAsItLoadsWithout) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is missing";
    if (!std::filesystem::exists(kPydicom + "CT_small.dcm")) GTEST_SKIP() << "pydicom test files are missing";
    TempDir dir;
    // format: ImageMagick's, whatever the name says.
    const auto make = [&](const std::string& name, const std::string& picture, const std::string& format = "") {
        const std::string file = (dir.path / name).string();
        const std::string cmd = "convert " + picture + " '" + format + file + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return file;
    };
    const std::string dicom = (dir.path / "slice.jpg").string(), junk = (dir.path / "junk.jpeg").string();
    std::filesystem::copy_file(kPydicom + "CT_small.dcm", dicom);
    std::ofstream(junk) << "not a picture";
    struct Case {
        std::string file;
        bool decoded;     // by the thread
        int loadOptions;  // 1 keeps a PNG's alpha
    };
    const Case cases[] = {
        {make("grey.jpg", "-size 84x84 gradient: -colorspace Gray"), true, 0},
        {make("colour.JPEG", "-size 37x21 gradient:red-blue"), true, 0},
        {make("pic.bmp", "-size 9x7 gradient:green-white -type TrueColor", "BMP3:"), true, 0},
        {make("alpha.jpg", "-size 9x7 xc:'rgba(200,100,50,0.5)'", "PNG32:"), true, 0},
        {(dir.path / "alpha.jpg").string(), true, 1},
        {dicom, false, 0},  // Load reads it as DICOM once the image file reader fails
        {junk, false, 0},
        {(dir.path / "missing.jpg").string(), false, 0},
    };
    for (const Case& k : cases) {
        ImageAhead ahead;
        ahead.Start({k.file});
        std::unique_ptr<AheadImage> taken = TakeSettled(ahead, k.file);
        EXPECT_EQ(taken != nullptr, k.decoded) << k.file;
        CDrawImage plain, viaAhead;
        plain.SetLoadOptions(k.loadOptions);
        viaAhead.SetLoadOptions(k.loadOptions);
        const bool want = plain.Load(k.file.c_str());
        EXPECT_EQ(viaAhead.Load(k.file.c_str(), taken.get()), want) << k.file;
        const GlobalMemory a(plain.GetHandle() ? plain.GetGlobalDib() : 0);
        const GlobalMemory b(viaAhead.GetHandle() ? viaAhead.GetGlobalDib() : 0);
        ASSERT_EQ(bool(a), bool(b)) << k.file;
        if (!a) continue;
        const GlobalLockScope<const uint8_t> x{a.Get()}, y{b.Get()};
        ASSERT_EQ(x.Size(), y.Size()) << k.file;
        EXPECT_EQ(std::memcmp(x.Get(), y.Get(), x.Size()), 0) << k.file;
        if (k.loadOptions == 1) {
            EXPECT_EQ(viaAhead.BitsPerPixel(), 32) << "the alpha kept";
        }
    }
}

TEST(ImageCtrlReadAhead, AFileReplacedAfterItWasReadAheadIsReadAgain) {
    if (!std::filesystem::exists(kPydicom + "CT_small.dcm")) GTEST_SKIP() << "pydicom test files are missing";
    TempDir dir;
    const std::string file = (dir.path / "slice.dcm").string(), other = (dir.path / "other.dcm").string();
    std::filesystem::copy_file(kPydicom + "CT_small.dcm", file);
    std::filesystem::copy_file(kPydicom + "MR_small.dcm", other);
    Control c;
    ReadAhead(c, {file});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // decoded by now
    std::filesystem::rename(other, file);
    ASSERT_EQ(c.Load(file), S_OK) << c.lastError;
    EXPECT_EQ(c.Get(u"ImageWidth"), 64) << "MR_small's, not CT_small's 128";

    // Left untaken, the decode goes with the control, which waits for it.
    {
        Control gone;
        ReadAhead(gone, {kPydicom + "MR_small_jp2klossless.dcm", kPydicom + "CT_small.dcm"});
    }
}

TEST(ImageCtrlReadAhead, AFileNotLoadedIsLetGoAfterAWhile) {
    if (!std::filesystem::exists(kPydicom + "CT_small.dcm")) GTEST_SKIP() << "pydicom test files are missing";
    TempDir dir;
    const std::string file = (dir.path / "slice.dcm").string();
    std::filesystem::copy_file(kPydicom + "CT_small.dcm", file);
    const auto open = [&] { return IsOpen(file); };
    Control c;
    ReadAhead(c, {file});
    bool held = false;
    for (int i = 0; i < 100 && !held; ++i) {  // decoded, and its file kept open for Load
        held = open();
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(held);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_FALSE(open()) << "a CD must not stay busy after the user stopped";
    ASSERT_EQ(c.Load(file), S_OK) << c.lastError;  // read again, and the same image
    EXPECT_EQ(c.Get(u"ImageWidth"), 128);
}

// While lists keep coming the decoding thread looks for the next one now and
// then, unwoken; once none came for a while it sleeps until woken. A list
// named either way is decoded without a Load asking for it (its file is then
// held open), and a Load of a file named a moment before takes its decode.
TEST(ImageCtrlReadAhead, AListNamedWhileTheThreadLooksOrSleepsIsDecoded) {
    if (!std::filesystem::exists(kPydicom + "CT_small.dcm")) GTEST_SKIP() << "pydicom test files are missing";
    TempDir dir;
    std::vector<std::string> files;
    for (const char* name : {"a.dcm", "b.dcm", "c.dcm", "d.dcm"}) {
        files.push_back((dir.path / name).string());
        std::filesystem::copy_file(kPydicom + "CT_small.dcm", files.back());
    }
    const auto heldOpen = [](const std::string& file) {
        for (int i = 0; i < 200; ++i) {
            if (IsOpen(file)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    ImageAhead ahead;
    ahead.Start({files[0]});
    ASSERT_NE(TakeSettled(ahead, files[0]), nullptr);
    ahead.Start({files[1]});  // at once: the thread is looking
    EXPECT_TRUE(heldOpen(files[1])) << "named while the thread looked";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // asleep now
    ahead.Start({files[2]});
    EXPECT_TRUE(heldOpen(files[2])) << "named while the thread slept";
    ahead.Start({files[3]});
    EXPECT_EQ(ahead.Take(files[2]), nullptr) << "no longer named";
}

// The interface thread never waits for the decoding thread, which a busy
// processor may not be running: a file asked for and not yet begun, or under
// way, is left to Load at once (which decodes it itself), and the thread does
// not keep its own decode of it.
TEST(ImageCtrlReadAhead, TakeLeavesADecodeNotDoneToTheCallerAtOnce) {
    TempDir dir;
    std::vector<std::string> files;  // a, b, c: regular files, decoded by the test's own decode
    for (const char* name : {"a", "b", "c"}) {
        files.push_back((dir.path / name).string());
        std::ofstream(files.back()) << name;
    }
    const std::string &a = files[0], &b = files[1], &c = files[2];
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::vector<std::string> decoded;
    ImageAhead ahead([&](const std::string& name) {
        std::unique_lock lock(m);
        decoded.push_back(name);
        cv.notify_all();
        if (name == a) cv.wait(lock, [&] { return release; });  // held under way
        return Stamped(name);
    });
    ahead.Start(files);
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return !decoded.empty(); }));
    }
    // Before, Take waited for these and, with "a" held, never came back.
    auto taken = std::async(std::launch::async, [&] {
        const bool under = ahead.Take(a) == nullptr, queued = ahead.Take(b) == nullptr;
        return under && queued;
    });
    const bool returned = taken.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(returned) << "Take waited for the decoding thread";
    EXPECT_TRUE(taken.get()) << "nothing to take yet";
    ASSERT_TRUE(Settled(ahead));
    {
        std::lock_guard lock(m);
        EXPECT_EQ(decoded, (std::vector<std::string>{a, c})) << "b, taken over by the caller, is not decoded";
    }
    EXPECT_EQ(TakeSettled(ahead, a), nullptr) << "the thread's decode of a, taken over, is not kept";
    EXPECT_EQ(TakeSettled(ahead, b), nullptr);
    EXPECT_NE(TakeSettled(ahead, c), nullptr) << "c, left to the thread, is its";
}

// n small regular files f0, f1, ..., for tests whose decode reads none of them.
std::vector<std::string> SmallFiles(const TempDir& dir, int n) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        files.push_back((dir.path / ("f" + std::to_string(i))).string());
        std::ofstream(files.back()) << i;
    }
    return files;
}

// A thread Load keeps finding behind (busy processors) costs more than it
// gains: the lists named next are left undecoded for a while, and then it
// tries again.
TEST(ImageCtrlReadAhead, AThreadFoundBehindStandsBackForAWhile) {
    TempDir dir;
    const std::vector<std::string> files = SmallFiles(dir, 5);
    std::mutex m;
    std::condition_variable cv;
    bool hold = true;
    std::vector<std::string> decoded;
    ImageAhead ahead([&](const std::string& name) {
        std::unique_lock lock(m);
        decoded.push_back(name);
        cv.notify_all();
        cv.wait(lock, [&] { return !hold; });
        return Stamped(name);
    });
    const auto wasDecoded = [&](const std::string& f) {
        std::lock_guard lock(m);
        return std::find(decoded.begin(), decoded.end(), f) != decoded.end();
    };
    ahead.Start({files[0], files[1]});
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return !decoded.empty(); }));
    }
    EXPECT_EQ(ahead.Take(files[0]), nullptr);  // under way
    EXPECT_EQ(ahead.Take(files[1]), nullptr);  // still to do
    ahead.Start({files[2]});
    EXPECT_EQ(ahead.Take(files[2]), nullptr);  // still to do: the third in a row
    {
        std::lock_guard lock(m);
        hold = false;
    }
    cv.notify_all();
    ASSERT_TRUE(Settled(ahead));
    ahead.Start({files[3]});
    ASSERT_TRUE(Settled(ahead));
    EXPECT_FALSE(wasDecoded(files[3])) << "named while the thread stands back";
    bool again = false;
    for (int i = 0; i < 1000 && !again; ++i) {
        ahead.Start({files[4]});
        again = Settled(ahead) && wasDecoded(files[4]);
    }
    EXPECT_TRUE(again) << "after a while the thread decodes again";
}

// A thread that waits for its processor longer than it runs shares it with
// other work, the interface thread's too: after a few such decodes the lists
// named next are left undecoded, as when it falls behind.
TEST(ImageCtrlReadAhead, AThreadKeptWaitingForAProcessorStandsBack) {
    orvo::ThreadTurns probe;
    if (!orvo::ThisThreadTurns(&probe)) GTEST_SKIP() << "the system does not say how long a thread waited";
    // This thread, the decoding thread it makes and two spinning threads on one processor.
    cpu_set_t before, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<bool> spin{true};
    std::vector<std::thread> spinners;
    for (int i = 0; i < 2; ++i)
        spinners.emplace_back([&] {
            while (spin.load(std::memory_order_relaxed)) {}
        });
    TempDir dir;
    const std::vector<std::string> files = SmallFiles(dir, 4);
    std::mutex m;
    std::vector<std::string> decoded;
    bool waited = true;
    ImageAhead ahead([&](const std::string& name) {
        {
            std::lock_guard lock(m);
            decoded.push_back(name);
        }
        // Works until it has waited for the processor clearly longer than it ran.
        orvo::ThreadTurns start, now;
        bool known = orvo::ThisThreadTurns(&start);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (known && std::chrono::steady_clock::now() < giveUp) {
            known = orvo::ThisThreadTurns(&now);
            if (now.waited - start.waited > now.ran - start.ran + 2000000) return Stamped(name);
        }
        std::lock_guard lock(m);
        waited = false;
        return Stamped(name);
    });
    const auto wasDecoded = [&](const std::string& f) {
        std::lock_guard lock(m);
        return std::find(decoded.begin(), decoded.end(), f) != decoded.end();
    };
    for (int i = 0; i < 3; ++i) {
        ahead.Start({files[size_t(i)]});
        ASSERT_TRUE(Settled(ahead));
        EXPECT_TRUE(wasDecoded(files[size_t(i)]));
    }
    ahead.Start({files[3]});
    EXPECT_TRUE(Settled(ahead));
    EXPECT_FALSE(wasDecoded(files[3])) << "named while the thread stands back";
    spin = false;
    for (std::thread& t : spinners) t.join();
    sched_setaffinity(0, sizeof before, &before);
    std::lock_guard lock(m);
    EXPECT_TRUE(waited) << "a decode never waited longer than it ran";
}

// While files keep coming the thread wakes every millisecond to look for
// the next list: waking, it must not take the processor from the interface
// thread mid-step (on busy processors that thread then waited for other
// programs' turns too), so it runs as batch work.
TEST(ImageCtrlReadAhead, TheDecodingThreadRunsAsBatchWork) {
    TempDir dir;
    const std::vector<std::string> files = SmallFiles(dir, 1);
    std::atomic<int> policy{-1};
    ImageAhead ahead([&](const std::string& name) {
        policy = sched_getscheduler(0);
        return Stamped(name);
    });
    ahead.Start(files);
    ASSERT_TRUE(Settled(ahead));
    EXPECT_EQ(policy.load(), SCHED_BATCH);
}

// A host names nothing first, at a quiet moment, so that the thread is there
// before the files come: the files named later are decoded by that thread.
TEST(ImageCtrlReadAhead, AnEmptyListMakesTheThreadTheFilesNamedLaterUse) {
    if (!std::filesystem::exists(kPydicom + "CT_small.dcm")) GTEST_SKIP() << "pydicom test files are missing";
    const auto threads = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task")) ++n;
        return n;
    };
    ImageAhead ahead;
    const size_t before = threads();
    ahead.Start({});
    EXPECT_EQ(threads(), before + 1) << "the thread is made by a list naming nothing";
    ahead.Start({kPydicom + "CT_small.dcm"});
    EXPECT_EQ(threads(), before + 1) << "and no other for the files named next";
    EXPECT_NE(TakeSettled(ahead, kPydicom + "CT_small.dcm"), nullptr) << "which it decodes";
}

// The file of a decode made ahead is closed by the decoding thread once Load
// has read it, soon, whether the thread looks for lists or sleeps: a CD must
// not stay busy.
TEST(ImageCtrlReadAhead, ALoadedFileIsClosedSoonAfter) {
    if (!std::filesystem::exists(kPydicom + "CT_small.dcm")) GTEST_SKIP() << "pydicom test files are missing";
    TempDir dir;
    const std::string file = (dir.path / "a.dcm").string();
    std::filesystem::copy_file(kPydicom + "CT_small.dcm", file);
    const auto open = [&] { return IsOpen(file); };
    const auto closedWithin = [&](int ms) {
        for (int waited = 0; waited < ms; waited += 5) {
            if (!open()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !open();
    };
    Control c;
    for (const int pause : {0, 400}) {  // the thread looking, then asleep
        ReadAhead(c, {file});
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        const Loaded loaded = LoadInto(c, file);
        EXPECT_EQ(loaded.hr, S_OK);
        EXPECT_FALSE(loaded.dib.empty());
        // Mostly at once; when Load found the thread holding its lock for a
        // moment, the thread's own copy goes with the results nobody took.
        EXPECT_TRUE(closedWithin(3000)) << "after a pause of " << pause << " ms";
    }
}

// Lists named in a burst, many while the thread holds its lock for a moment
// (handed over to it then, the interface thread never waiting): the last one
// named is taken, no earlier one after it, and the thread settles (a lost
// hand-over would leave it asleep with a list pending). Whether the last is
// decoded is the thread's to judge: on busy processors it may stand back.
TEST(ImageCtrlReadAhead, TheLastOfListsNamedInABurstIsTheOneTaken) {
    TempDir dir;
    const std::vector<std::string> files = SmallFiles(dir, 8);
    ImageAhead ahead(Stamped);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20000; ++i) ahead.Start({files[size_t(i) % 7]});
        ahead.Start({files[7]});
        ASSERT_TRUE(Settled(ahead)) << "round " << round;
        for (int i = 0; i < 7; ++i) EXPECT_EQ(ahead.Take(files[size_t(i)]), nullptr) << "round " << round << ", " << i;
    }
}
