// The built program on a copy of the demo CD on a real X desktop, driven as
// a user drives it: started until its main window is up and active, the first
// exam opened and shown in a viewer, a window brought to the front. Places
// come from the forms' designs at 15 twips a pixel, relative to their
// window's client: the side bar 1140 wide; the list's grid on its tab strip at
// 5220, 1080 (a 22-pixel tab bar), with a header row and rows of 240; the exam
// window's viewer button at 795; the viewer's probe tool at 4395.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "e2e_support.h"
#include "XDesktop.h"

namespace e2e {

// The program started on the folders of f (the CD copied there by the
// caller); `main` is its main window once that is up and active, 0 when it
// did not come.
std::unique_ptr<XDesktop::Program> StartOnDesktop(XDesktop& d, const RunFolders& f, unsigned long& main);

// Runs an action at most once a period (a second and a half unless given):
// an input the program does not answer yet (the exam still opening, a window
// still being placed) is sent again now and then, not at every look. An input
// that would undo its own answer (a click landing on what the first one
// opened) takes a period long enough for a busy machine.
class EveryFewSeconds {
public:
    explicit EveryFewSeconds(std::chrono::milliseconds period = std::chrono::milliseconds(1500)) : period_(period) {}
    void operator()(const std::function<void()>& action);

private:
    std::chrono::milliseconds period_;
    std::chrono::steady_clock::time_point sent_{};
    bool once_ = false;
};

// The first exam of the list opened by a double click on its row.
void OpenFirstExam(XDesktop& d, unsigned long main);
// The exam window's View clicked (again now and then) until a new window of
// the program with the viewer's title is active (not the exam's progress
// window nor a box): that viewer, 0 when none came.
unsigned long ShowInViewer(XDesktop& d, unsigned long main, XDesktop::Program& program);
// The album's first thumbnail double clicked (again now and then) until a
// new window of the program over the whole screen is active: that window, 0 when none
// came. The exam window fills the main window's client right of the side
// bar; the album stands right of the exam's fields.
unsigned long OpenFullScreen(XDesktop& d, unsigned long main, XDesktop::Program& program);
// The viewer's probe setup dialog opened by a right click on the viewer's
// probe tool (at 4395 in its toolbar), sent again now and then while the
// viewer is active: the dialog, 0 when it did not come.
unsigned long OpenProbeSetup(XDesktop& d, unsigned long viewer, XDesktop::Program& program);
// Asks the window manager to make w active (as a click on its frame would)
// and waits until it is; false when it did not become active.
bool BringToFront(XDesktop& d, unsigned long w);

}  // namespace e2e
