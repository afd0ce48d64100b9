// Times a 3x3 convolution (Filter33 through IDispatch, 8-bit grey, 4096 x 4096)
// side by side with ImageMagick's -morphology Convolve on the same picture in the
// same run. ImageMagick runs as its command: its time is that of the command with
// the convolution minus that of the same command without it (reading and writing
// a raw grey file), once on one thread and once on its default threads.
// Not a test: run by hand.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "kivra/control/CImageCtrl.h"
#include "platform/win32/windows.h"
#include "platform/win32/winnls.h"

namespace {

// Side of the square picture in pixels: 4096 x 4096 at 8 bits makes a 16 MiB raw file.
constexpr int kSize = 4096;
constexpr int kRounds = 7;
const char* kMagick = "/usr/bin/convert";

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Wall time of a shell command in milliseconds, including starting the shell and the program. A
// failing command is only reported on stderr; its time is still returned and enters the medians.
double TimeCommand(const std::string& cmd) {
    auto a = Clock::now();
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    return Ms(a, Clock::now());
}

}  // namespace

int main() {
    // Set before the control is created, and only when the caller has not chosen a Qt platform.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string dir = "/tmp/orvo-bench-filter33";
    std::system(("mkdir -p " + dir).c_str());
    const std::string png = dir + "/in.png", raw = dir + "/in.gray", out = dir + "/out.gray";
    const std::string size = std::to_string(kSize) + "x" + std::to_string(kSize);
    // The fixed seed keeps the plasma picture the same from run to run. The raw file is made from
    // the PNG, so the control and ImageMagick start from the same pixels.
    if (std::system((std::string(kMagick) + " -size " + size + " -seed 3 plasma:fractal -colorspace Gray -depth 8 " +
                     "-type Grayscale " + png + " && " + kMagick + " " + png + " -depth 8 gray:" + raw)
                        .c_str()) != 0) {
        std::fprintf(stderr, "ImageMagick could not make the picture\n");
        return 1;
    }

    IDispatch* disp = nullptr;
    kivra::CImageCtrl::CreateInstance(IID_IDispatch, reinterpret_cast<void**>(&disp));
    IImageCtrl* ctrl = nullptr;
    // A second interface on the same object, with its own reference: hence the two Release calls
    // at the end.
    disp->QueryInterface(IID_IImageCtrl, reinterpret_cast<void**>(&ctrl));
    BSTR name = SysAllocString(orvo::ToUtf16(png).c_str());
    if (FAILED(ctrl->Load(name))) {
        std::fprintf(stderr, "Load failed\n");
        return 1;
    }
    SysFreeString(name);
    LPOLESTR member = const_cast<LPOLESTR>(u"Filter33");
    DISPID id = 0;
    // The name is looked up once, outside the timed part, so the rounds measure Invoke alone.
    disp->GetIDsOfNames(IID_NULL, &member, 1, 0, &id);
    SAFEARRAYBOUND b{9, 0};
    SAFEARRAY* coef = SafeArrayCreate(VT_I4, 1, &b);
    // A sharpening kernel whose weights add up to 1 (5 - 4), so flat areas keep their grey: 100
    // gives 500 - 400 = 100.
    const LONG kernel[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    void* data = nullptr;
    SafeArrayAccessData(coef, &data);
    std::copy(kernel, kernel + 9, static_cast<LONG*>(data));
    SafeArrayUnaccessData(coef);

    const std::string read = std::string("-size ") + size + " -depth 8 gray:" + raw;
    // Must hold the same weights as kernel above. The single quotes keep the shell from splitting
    // the argument at its spaces.
    const std::string convolve = " -morphology Convolve '3x3: 0,-1,0 -1,5,-1 0,-1,0'";
    const std::string copyCmd = std::string(kMagick) + " " + read + " -depth 8 gray:" + out;
    const std::string convCmd = std::string(kMagick) + " " + read + convolve + " -depth 8 gray:" + out;
    std::vector<double> control, magick1, magickN;
    for (int round = 0; round < kRounds; ++round) {
        VARIANT args[5];
        for (VARIANT& a : args) VariantInit(&a);
        // The variants only borrow coef and are not cleared, so one array serves all the rounds
        // and is destroyed once after them.
        args[4].vt = VT_ARRAY | VT_I4, args[4].parray = coef;  // reverse order
        args[3].vt = VT_I2, args[3].iVal = 1;
        args[2].vt = VT_I2, args[2].iVal = 1;
        args[1].vt = VT_I2, args[1].iVal = 0;
        args[0].vt = VT_BOOL, args[0].boolVal = VARIANT_FALSE;
        DISPPARAMS p{args, nullptr, 5, 0};
        auto a = Clock::now();
        disp->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
        control.push_back(Ms(a, Clock::now()));
        // The plain copy is timed just before the convolution in the same round, so both meet a
        // similar machine load: 900 ms with and 300 ms without records 600 ms. The variable set in
        // front of the command holds for that command only.
        const double base1 = TimeCommand("MAGICK_THREAD_LIMIT=1 " + copyCmd);
        magick1.push_back(TimeCommand("MAGICK_THREAD_LIMIT=1 " + convCmd) - base1);
        const double baseN = TimeCommand(copyCmd);
        magickN.push_back(TimeCommand(convCmd) - baseN);
    }
    const double k = Median(control), m1 = Median(magick1), mN = Median(magickN);
    std::printf("3x3 convolution of a %dx%d 8-bit grey picture, median of %d rounds\n", kSize, kSize, kRounds);
    std::printf("  control: Filter33 through IDispatch                %8.2f ms\n", k);
    std::printf("  ImageMagick -morphology Convolve, one thread       %8.2f ms (command time less its I/O)\n", m1);
    std::printf("  ImageMagick -morphology Convolve, default threads  %8.2f ms\n", mN);
    // Below 1 the control is faster: 50 ms against 100 ms prints 0.50.
    std::printf("  ratio control / ImageMagick one thread             %8.2f (target <= 1.0)\n", k / m1);
    std::printf("  ratio control / ImageMagick default threads        %8.2f\n", k / mN);
    SafeArrayDestroy(coef);
    ctrl->Release();
    disp->Release();
    return 0;
}
