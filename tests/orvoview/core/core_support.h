// Shared by the core tests: one private registry store, log folder and
// scratch folder for the whole program (set up in CoreTestEnvironment.cpp).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "orvoview/core/FormGeometry.h"
#include "platform/forms/core/Strings.h"

namespace core_test {

// The scratch folder of this test program (removed at exit).
const std::filesystem::path& Scratch();
// A fresh empty folder under Scratch().
std::filesystem::path FreshDir(const std::string& name);
// Where LogError writes in the tests.
std::filesystem::path LogPath();
// Kivra registered in the private registry; false when the library is not built.
bool KivraRegistered();

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline orvo::forms::String W(const std::string& utf8) { return orvo::forms::FromUtf8(utf8); }
inline std::string U8(const orvo::forms::String& s) { return orvo::forms::ToUtf8(s); }

// A form's name, window handle, state and twips rectangle, counting moves.
class FakeForm : public orvoview::FormGeometry {
public:
    FakeForm(orvo::forms::String name, HWND hwnd, double left, double top, double width, double height)
        : name_(std::move(name)), hwnd_(hwnd), left_(left), top_(top), width_(width), height_(height) {}
    orvo::forms::String Name() const override { return name_; }
    HWND hWnd() const override { return hwnd_; }
    int WindowState() const override { return state_; }
    void SetWindowState(int s) override { state_ = s; }
    double Left() const override { return left_; }
    double Top() const override { return top_; }
    double Width() const override { return width_; }
    double Height() const override { return height_; }
    void SetLeft(double v) override { left_ = v; }
    void SetTop(double v) override { top_ = v; }
    void SetWidth(double v) override { width_ = v; }
    void SetHeight(double v) override { height_ = v; }
    void Move(double l, double t, std::optional<double> w, std::optional<double> h) override {
        left_ = l, top_ = t;
        if (w) width_ = *w;
        if (h) height_ = *h;
        ++moves;
    }
    int moves = 0;

private:
    orvo::forms::String name_;
    HWND hwnd_;
    int state_ = 0;
    double left_, top_, width_, height_;
};

}  // namespace core_test
