/*
 * Drives an image control that sits on a hidden-purpose form to load, convert, save and export
 * exam pictures, and to read DICOM attributes from them. Nearly everything goes through that one
 * control, so a call replaces what an earlier one had loaded, and steps such as load, resample,
 * convert and save must keep their order. Video frames come from a separate COM object and are
 * handed to the control as bitmaps. Calls that may fail run inside Trap, which leaves the failure
 * in Err() for the code after it to show, log or clear. Where a picture cannot be shown, a
 * placeholder usually takes its place.
 */
#include "orvoview/exam/clsVImage.h"

#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <fstream>

#include "orvoview/core/ComArgs.h"
#include "orvoview/core/ProgramFolders.h"
#include "orvoview/core/ReadAhead.h"
#include "orvoview/core/clsImageOptions.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/cd/ImageRoot.h"
#include "orvoview/exam/frmVImage.h"
#include "platform/com/comptr.h"
#include "platform/com/dispatch_client.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/dib_stride.h"
#include "platform/win32/file_identity.h"
#include "platform/win32/handles.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winnls.h"
#include "resources/Pictures.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview {
namespace {

using namespace orvo::forms;
using orvo::com::Variant;

using comarg::Long;
using comarg::Text;

// A value that cannot be converted gives 0, which LoadAviFrame takes as no frame and
// ConvertForThumbnail as not grey.
int32_t AsLong(const Variant& v) {
    Variant out;
    if (FAILED(VariantChangeType(&out, &v, 0, VT_I4))) return 0;
    return out.lVal;
}

// Empty, null and inconvertible values all become an empty text, so a missing attribute looks the
// same as an empty one.
String AsText(const Variant& v) {
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    Variant out;
    if (FAILED(VariantChangeType(&out, &v, 0, VT_BSTR)) || !out.bstrVal) return {};
    return String(out.bstrVal);
}

// "nopic.bmp" beside the program; when it was not delivered, our own drawing
// written once into the work folder.
String NoPictureFile() {
    const String beside = AppFolder() + u"nopic.bmp";
    if (FileExist(beside)) return beside;
    // Kept for the life of the process, and checked again on each call because the work folder's
    // file may have gone in the meantime.
    static String written;
    if (!written.empty() && FileExist(written)) return written;
    const orvo::resources::Picture p = orvo::resources::FindPicture("nopic.bmp");
    const String folder = WorkFolder();
    // With nothing to write or nowhere to write it, the path beside the program is returned
    // although no file is there; loading it then fails in the caller.
    if (!p || folder.empty()) return beside;
    const String target = folder + u"nopic.bmp";
    std::ofstream out(ToUtf8(target), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(p.data), std::streamsize(p.size));
    if (!out) return beside;
    written = target;
    return written;
}

// The thumbnail name of an image: under the readers' absolute root, never the
// process's working folder.
String ThumbnailName(int32_t id) {
    const String root = UnpackRoot();
    if (!root.empty()) return UnpackedThumbnailName(root, id);
    int32_t type = -1;
    return ImageOptions().NewFileNameSmall(id, type);
}

// A video frame's sides, in pixels: larger is a header gone wrong.
constexpr LONG kMostFrameSide = 65535;
// A palette holds at most the 256 colours of 8 bits a pixel.
constexpr uint64_t kMostPaletteColours = 256;

// The AVI reader's frame (a packed DIB addressed by a token) copied into
// global memory; 0 when the token is not live or the header is not a DIB's.
HGLOBAL PackedDibCopy(uint32_t token) {
    const auto* h = static_cast<const BITMAPINFOHEADER*>(orvo::ResolvePointer(token));
    // The sizes below are computed from this header, so its fields are checked first. The limits
    // on both sides also keep the negation of a top-down height within range.
    if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0 ||
        h->biWidth > kMostFrameSide || h->biHeight > kMostFrameSide || h->biHeight < -kMostFrameSide)
        return 0;
    const uint64_t bits = h->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    // With biClrUsed at 0, a depth of up to 8 bits means a full palette, 256 entries at 8 bits,
    // and a greater depth means none.
    uint64_t colours = h->biClrUsed ? h->biClrUsed : bits <= 8 ? (1u << bits) : 0;
    if (colours > kMostPaletteColours) return 0;
    const uint64_t masks = h->biCompression == 3 /* BI_BITFIELDS */ ? 12 : 0;
    // Everything ahead of the pixels: a 40-byte header at 8 bits with a full palette takes 40 +
    // 256 * 4 = 1064 bytes. Bit-field bitmaps add three 4-byte masks.
    const uint64_t info = h->biSize + masks + colours * 4;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 30 bytes and take 32. A negative height
    // marks rows stored top-down and counts by its absolute value.
    const uint64_t rows =
        uint64_t(orvo::DibRowStride(h->biWidth, bits)) * uint64_t(h->biHeight < 0 ? -h->biHeight : h->biHeight);
    const HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(info + rows));
    if (!g) return 0;
    void* to = GlobalLock(g);
    if (!to) {
        GlobalFree(g);
        return 0;
    }
    std::memcpy(to, h, size_t(info + rows));
    GlobalUnlock(g);
    return g;
}

// A late-bound COM object of Kivra made by ProgID (the AVI reader).
class LateObject {
public:
    // Either ends with a usable object or raises, so Call needs no check for an empty pointer.
    explicit LateObject(const char16_t* progId) : progId_(progId) {
        CLSID clsid{};
        if (FAILED(CLSIDFromProgID(progId, &clsid)) ||
            FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object_.PutVoid())) ||
            !object_)
            Raise(errCantCreateObject, progId_, u"ActiveX component can't create object");
    }
    Variant Call(const char16_t* name, std::vector<Variant> args = {}) {
        // Plain copies that own nothing: args keeps the strings and objects alive until the call
        // is over.
        std::vector<VARIANT> raw(args.begin(), args.end());
        Variant result;
        EXCEPINFO ex{};
        // Both flags are passed, so the same Call serves methods and property reads.
        const HRESULT hr =
            orvo::com::InvokeByName(object_.Get(), name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, raw, &result, &ex);
        String description = ex.bstrDescription ? String(ex.bstrDescription) : String();
        // The strings in EXCEPINFO belong to the caller. They are freed before the raise below,
        // which would otherwise skip this, and the description is copied first.
        if (ex.bstrDescription) SysFreeString(ex.bstrDescription);
        if (ex.bstrSource) SysFreeString(ex.bstrSource);
        if (ex.bstrHelpFile) SysFreeString(ex.bstrHelpFile);
        // DISP_E_EXCEPTION only says that the object raised something, so its own scode is
        // preferred when it gives one.
        if (FAILED(hr))
            Raise(long(hr == DISP_E_EXCEPTION && ex.scode ? ex.scode : hr), progId_,
                  description.empty() ? u"Automation error" : description);
        return result;
    }

private:
    String progId_;
    orvo::com::ComPtr<IDispatch> object_;
};

// Images of 9 to 16 bits (and every image when thumbnails are bitmaps) to 8
// bits; a grey image stays grey, through its current window.
void ConvertForThumbnail(OleControl& v) {
    const int32_t bits = AsLong(v.Get(u"ImageBitCount"));
    // Examples: 12 bits are converted and 24 bits are left alone, unless SmallFT is 0, when both
    // go to 8. The second argument asks for a grey result.
    if ((bits > 8 && bits <= 16) || ImageOptions().SmallFT == 0)
        v.Call(u"Convert", {Long(8), Variant(AsLong(v.Get(u"Grayscale")) != 0)});
}

}  // namespace

clsVImage::clsVImage() : form_(orvo::forms::New<frmVImage>()) { form_->Load(); }

// Each step is trapped by itself, so a failing Clear neither leaves the destructor nor keeps the
// form from being unloaded.
clsVImage::~clsVImage() {
    Trap([&] { View().Call(u"Clear"); });
    Trap([&] { form_->Unload(); });
    Err().Clear();
}

OleControl& clsVImage::View() { return *form_->VImage1; }

// False means that the file is missing or would not load; the control then shows the placeholder,
// if that could be loaded, so callers must not save its content as the image.
bool clsVImage::LoadImage(clsImage& cImage) {
    OleControl& v = View();
    if (cImage.LargeNotExist()) {
        Trap([&] { NoPicture(v); });
        return false;
    }
    if (Trap([&] { v.Call(u"Load", {Text(cImage.FileName)}); })) return true;
    Err().Clear();
    Trap([&] { NoPicture(v); });
    Err().Clear();
    return false;
}

void clsVImage::ReadAhead(const std::vector<String>& fileNames) { ReadAheadOn(View().Object(), fileNames); }

// Works on a control of the caller's, with the thumbnail or the full file. The caller is not told
// of a failure and sees only the placeholder.
void clsVImage::LoadImageTo(OleControl& view, clsImage& cImage, bool LoadSmall) {
    const bool missing = LoadSmall ? cImage.SmallNotExist() : cImage.LargeNotExist();
    const String& file = LoadSmall ? cImage.Thumbnail : cImage.FileName;
    if (!missing && Trap([&] { view.Call(u"Load", {Text(file)}); })) return;
    Err().Clear();
    Trap([&] { NoPicture(view); });
    Err().Clear();
}

void clsVImage::SetLevelWidth(OleControl& view, const clsImage& cImage) {
    // The window can be set only on a loaded image, so an empty control is left alone.
    if (view.Get(u"IsImage").boolVal)
        view.Call(u"SetWindowWidthCenter", {Variant(float(cImage.WindowWidth)), Variant(float(cImage.WindowCenter))});
}

void clsVImage::LoadImageFile(const String& FileName, bool bImport) {
    OleControl& v = View();
    if (FileExist(FileName) && Trap([&] { v.Call(u"Load", {Text(FileName)}); })) return;
    Err().Clear();
    // An import leaves the control empty instead of showing the placeholder. Unlike in LoadImage,
    // a failure of either call reaches the caller.
    if (bImport) v.Call(u"Clear");
    else NoPicture(v);
}

void clsVImage::NoPicture(OleControl& view) { view.Call(u"Load", {Text(NoPictureFile())}); }

void clsVImage::Clear() { View().Call(u"Clear"); }

void clsVImage::SaveImage(const String& FileName) { View().Call(u"Save", {Text(FileName)}); }

// Works on the picture already in the control and shrinks it there. Without bClear the small
// version stays loaded, not the original.
String clsVImage::SaveThumbnail(int32_t ImageID, bool bClear) {
    OleControl& v = View();
    const clsImageOptions& o = ImageOptions();
    v.Call(u"Resample", {Long(o.ThumbnailWidth), Long(o.ThumbnailHeight)});
    ConvertForThumbnail(v);
    const String name = ThumbnailName(ImageID);
    v.Call(u"Save", {Text(name)});
    if (bClear) v.Call(u"Clear");
    return name;
}

String clsVImage::SaveThumbnailFromLarge(const String& LargeFileName, int32_t LargeFileType, int32_t ImageID) {
    OleControl& v = View();
    // Declared outside the trapped block, because the failure branch needs the name to find the
    // folder that refused the file.
    String name;
    const bool ok = Trap([&] {
        if (LargeFileType == kFtAvi) {
            // Position 1: the second frame; the first of many videos is a black lead-in.
            if (LoadAviFrame(LargeFileName, 1)) {
                const int32_t bits = AsLong(v.Get(u"ImageBitCount"));
                // Brings 16-bit colour frames to 24 bits first; ConvertForThumbnail would
                // otherwise count them among the 9 to 16 bit images and cut them to 8.
                if (bits == 32 || bits == 16) v.Call(u"Convert", {Long(24)});
                name = SaveThumbnail(ImageID, true);
            }
            return;
        }
        const clsImageOptions& o = ImageOptions();
        if (LargeFileType == kFtJpg) {
            // The reduced-scale decode fits the picture into the box itself.
            v.Call(u"LoadThumbnail", {Text(LargeFileName), Long(o.ThumbnailWidth), Long(o.ThumbnailHeight)});
        } else {
            v.Call(u"Load", {Text(LargeFileName)});
            v.Call(u"Resample", {Long(o.ThumbnailWidth), Long(o.ThumbnailHeight)});
        }
        ConvertForThumbnail(v);
        name = ThumbnailName(ImageID);
        v.Call(u"Save", {Text(name)});
        v.Call(u"Clear");
    });
    if (!ok) {
        // A thumbnail that cannot be saved where the work folder takes no
        // file is the work folder's fault, not the image's.
        const size_t slash = name.find_last_of(u'/');
        // An empty name, as after a failed load, has no folder to test and goes on to the ordinary
        // message.
        const int full = slash == String::npos ? 0 : FolderWriteError(name.substr(0, slash + 1));
        if (full != 0) {
            // Removes what a broken-off save may have left, so that no partial thumbnail is found
            // under this name later.
            DeleteFileW(name.c_str());
            Err().Clear();
            ShowWorkFolderProblem(WorkFolderMessage(WorkFolder(), full));
            return {};
        }
        ShowError(LargeFileName);  // the box says which file
        Err().Clear();
    }
    return name;
}

bool clsVImage::LoadAviFrame(const String& file, int32_t position) {
    LateObject avi(u"Kivra.VAviFile");
    // Declared after avi, so it is destroyed first and Close still finds the object alive. It runs
    // on every way out, after the control has taken its copy of the frame.
    struct Closer {
        LateObject& a;
        ~Closer() {
            Trap([&] { a.Call(u"Close"); });
        }
    } closer{avi};
    avi.Call(u"Load", {Text(file)});
    // The frame stays the AVI object's: the control copies it.
    const int32_t dib = AsLong(avi.Call(u"GetFrame", {Long(position)}));
    // No frame at this position is reported as false, not as an error; ExportFile relies on it to
    // fall back to the first frame.
    if (dib == 0) return false;
    if (Trap([&] { View().Call(u"LoadDib", {Long(dib), Variant(false)}); })) return true;
    Err().Clear();
    // A control that takes only global packed DIBs gets a copy of the frame in one.
    const HGLOBAL copy = PackedDibCopy(uint32_t(dib));
    if (!copy) Raise(errOutOfMemory, u"clsVImage.LoadAviFrame", u"The video frame cannot be read");
    // The true hands the block over to the control, so it is freed here only when the call failed.
    if (!Trap([&] { View().Call(u"LoadDib", {Long(int32_t(uint32_t(copy))), Variant(true)}); })) {
        // The failure is copied out of Err() first, so that releasing the memory cannot disturb
        // what the caller gets.
        const RuntimeError error(Err().Number, Err().Description, Err().Source);
        GlobalFree(copy);
        throw error;
    }
    return true;
}

uint32_t clsVImage::Duplicate() { return uint32_t(AsLong(View().Call(u"GetDib"))); }

// Loads the given bitmap into the control, replacing what was there, and returns the control's own
// copy. The false leaves the passed one with its owner.
uint32_t clsVImage::DuplicateDib(uint32_t dib) {
    View().Call(u"LoadDib", {Long(int32_t(dib)), Variant(false)});
    return Duplicate();
}

String clsVImage::GetModality2(const clsImage& cImage) {
    if (cImage.LargeFT() != kFtDicom) return {};
    // Each window asks again for the same first file: what it read is kept
    // while the file stays the one it was read from.
    struct Known {
        String name;
        struct stat stamp;
        String modality;
    };
    static std::deque<Known> known;
    struct stat now {};
    const std::string native = orvo::FileNameFromAnsi(orvo::AnsiFileNameFromWide(cImage.FileName.c_str()).c_str());
    // Without a stamp, as for a missing file or a folder, the result is neither looked up nor
    // kept.
    const bool stamped = ::stat(native.c_str(), &now) == 0 && S_ISREG(now.st_mode);
    if (stamped)
        for (const Known& k : known)
            if (k.name == cImage.FileName && orvo::SameFile(k.stamp, now)) return k.modality;
    String modality;
    OleControl& v = View();
    if (!Trap([&] {
            v.Call(u"LoadAttributes", {Text(cImage.FileName)});
            modality = AsText(v.Call(u"GetAttributeValue", {Long(dicomtag::Modality)}));
        })) {
        LogError(u"clsGetModality2");
        Err().Clear();
        // A failed reading is not kept, so the next call tries the file again.
        return {};
    }
    if (stamped) {
        // Drops the outdated entry of this file first, which keeps one entry per name. The newest
        // goes to the front and beyond 16 the one read longest ago falls out; a hit does not move
        // an entry.
        std::erase_if(known, [&](const Known& k) { return k.name == cImage.FileName; });
        known.push_front({cImage.FileName, now, modality});
        if (known.size() > 16) known.pop_back();
    }
    return modality;
}

// Follows a path of steps "tag:item" joined by ">", with items counted from 1. For "1000:2>2000"
// the first step asks list 0 for tag 1000, item 1 counted from 0, and the value returned becomes
// the list in which tag 2000 is read as text. An empty Variant means that the path could not be
// followed.
Variant clsVImage::GetAttributeFromPath(OleControl& image, const String& Path) {
    int32_t list = 0;
    const std::vector<String> steps = Split(Path, u">");
    for (size_t i = 0; i < steps.size(); ++i) {
        const String& step = steps[i];
        const long colon = InStr(step, u":");
        const String tagText = colon > 0 ? step.substr(0, size_t(colon - 1)) : step;
        // Goes through 64 and then 32 unsigned bits, so that tags above 0x7FFFFFFF keep their bit
        // pattern in the signed argument.
        const int32_t tag = int32_t(uint32_t(int64_t(Val(Trim(tagText)))));
        if (tag == 0) return {};
        // Without a colon the item is -1, which means none was given; ":0" comes out the same.
        int32_t item = colon > 0 ? int32_t(Val(step.substr(size_t(colon)))) - 1 : -1;
        if (i + 1 == steps.size()) {
            if (item < 0) return image.Call(u"GetAttributeSeqText", {Long(list), Long(tag)});
            return image.Call(u"GetAttributeSeqValue", {Long(list), Long(tag), Long(item)});
        }
        // A step on the way down needs a definite item, so the first is taken when none is given.
        if (item < 0) item = 0;
        Variant value = image.Call(u"GetAttributeSeqValue", {Long(list), Long(tag), Long(item)});
        // Only a 32-bit integer can serve as the list for the next step; anything else means there
        // is nothing to descend into.
        if (value.vt != VT_I4) return {};
        list = value.lVal;
    }
    return {};
}

bool clsVImage::ExportFile(clsImage& cImage, const String& FileName) {
    OleControl& v = View();
    bool written = false;
    const bool ok = Trap([&] {
        // A video exports the frame its thumbnail shows; a one-frame video its only one.
        auto videoFrame = [&] {
            bool second = false;
            if (Trap([&] { second = LoadAviFrame(cImage.FileName, 1); }) && second) return true;
            Err().Clear();
            return LoadAviFrame(cImage.FileName, 0);
        };
        // LoadImage returns false when it falls back to the placeholder, so that picture is never
        // exported in place of the image.
        const bool loaded = cImage.LargeFT() == kFtAvi ? !cImage.LargeNotExist() && videoFrame() : LoadImage(cImage);
        if (!loaded) Raise(errPathFileAccess, u"clsVImage.ExportFile", u"Unable to load image");
        if (v.Get(u"IsImage").boolVal) {
            // A width of 0 or less means no window is stored, and the control keeps the one it
            // has.
            if (cImage.WindowWidth > 0)
                v.Call(u"SetWindowWidthCenter",
                       {Variant(float(cImage.WindowWidth)), Variant(float(cImage.WindowCenter))});
            v.Call(u"Save", {Text(FileName)});
            written = true;
        }
    });
    if (!ok) {
        // The user confirmed a save: a failure is shown as well as logged.
        const RuntimeError error(Err().Number, Err().Description, Err().Source);
        LogError(u"ExportFile Err FileName=" + cImage.FileName);
        Err().Set(error);
        ShowError(cImage.FileName);
        Err().Clear();
    }
    Trap([&] { v.Call(u"Clear"); });
    Err().Clear();
    // False without any message is possible too: the file loaded, but the control did not hold an
    // image.
    return ok && written;
}

void clsVImage::CompressImageLargeForce(clsImage& c, const String& newPath, std::vector<String>& collImage) {
    // The name is appended directly, so newPath has to end with a separator: "out/" and ID 7 give
    // "out/7.jpg".
    const String target = newPath + CStr(long(c.ID())) + u".jpg";
    OleControl& v = View();
    const bool ok = Trap([&] {
        // A JPEG of 8 or 24 bits is copied as it is, which spares it a second lossy compression.
        if (c.LargeFT() == kFtJpg && (c.BitCount == 24 || c.BitCount == 8)) {
            if (!CopyFile(c.FileName, target)) Raise(errPathFileAccess, u"CopyFile", u"Path/File access error");
            return;
        }
        v.Call(u"Load", {Text(c.FileName)});
        if (c.BitCount == 16 || c.BitCount == 12) {
            // The window decides which grey values survive the cut to 8 bits, so it is set before
            // Convert.
            v.Call(u"SetWindowWidthCenter", {Variant(float(c.WindowWidth)), Variant(float(c.WindowCenter))});
            v.Call(u"Convert", {Long(8)});
        }
        v.Call(u"Save", {Text(target)});
        v.Call(u"Clear");
    });
    if (!ok) {
        LogError(u"clsVImage.CompressImageLargeForce");
        Err().Clear();
        // One failed image is logged and left out of the list, and a loop over several goes on
        // with the next.
        return;
    }
    collImage.push_back(target);
}

// Selected 3 takes all images; 1 takes the marked ones or, with none marked, the one at Focus,
// counted from 1. Other values write nothing. The result is true in every case, so success shows
// only in what was added to colImg.
bool clsVImage::SaveImagesToColl(clsImages& Imgs, int32_t Focus, int16_t Selected, const String& imagePath,
                                 std::vector<String>& colImg) {
    if (Imgs.Count() == 0) return true;
    if (Selected == 3) {
        for (int32_t i = 1; i <= Imgs.Count(); ++i) CompressImageLargeForce(*Imgs.Item(i), imagePath, colImg);
    } else if (Selected == 1) {
        if (Imgs.CountSelected() > 0) {
            for (int32_t i = 1; i <= Imgs.Count(); ++i)
                if (Imgs.Item(i)->Selected) CompressImageLargeForce(*Imgs.Item(i), imagePath, colImg);
        } else if (Focus > 0 && Focus <= Imgs.Count()) {
            CompressImageLargeForce(*Imgs.Item(Focus), imagePath, colImg);
        }
    }
    return true;
}

bool clsVImage::CopyFile(const String& from, const String& to) {
    // FALSE lets the copy replace an existing target.
    return CopyFileW(reinterpret_cast<LPCWSTR>(from.c_str()), reinterpret_cast<LPCWSTR>(to.c_str()), FALSE) != 0;
}

bool clsVImage::MoveFile(const String& from, const String& to) {
    // Unlike CopyFile, this fails when the target already exists.
    return MoveFileW(reinterpret_cast<LPCWSTR>(from.c_str()), reinterpret_cast<LPCWSTR>(to.c_str())) != 0;
}

}  // namespace orvoview
