// Drawings of the library's cursors, 16 x 16: '.' transparent, '#' black,
// 'o' white. Registered on first use under the module of this code.
#include "kivra/overlay/ToolCursors.h"

#include <cstdint>
#include <mutex>

#include "platform/win32/cursor_resource.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winuser.h"

namespace {

// One cursor written as text, rows from top to bottom and characters from left to right.
// RegisterAll reads sixteen characters of each row without checking the length, so a row must not
// be shorter than that. A character other than '#' and 'o' comes out transparent.
struct CursorDrawing {
    // Has to equal the ToolCursorId value callers pass, since LoadToolCursor compares against this
    // number. A new cursor needs an entry in both places.
    UINT id;
    // The pixel that marks the mouse position, as column and row counted from 0 at the top left.
    // The freehand pencil has 0, 15, which is the single black pixel of its tip in the bottom left
    // corner.
    int hotX, hotY;
    // Every drawing has to list all sixteen rows. A shorter list still compiles, but the remaining
    // pointers are null and RegisterAll reads through them.
    const char* rows[16];
};

// clang-format off
const CursorDrawing kDrawings[] = {
    // contrast
    {104, 7, 7, {
        ".....######.....",
        "...##oooo###....",
        "..#ooooo#####...",
        ".#oooooo######..",
        ".#oooooo######..",
        "#ooooooo#######.",
        "#ooooooo#######.",
        "#ooooooo#######.",
        "#ooooooo#######.",
        "#ooooooo#######.",
        ".#oooooo######..",
        ".#oooooo######..",
        "..#ooooo#####...",
        "...##oooo###....",
        ".....######.....",
        "................",
    }},
    // zoom
    {204, 6, 6, {
        "....####........",
        "..##oooo##......",
        ".#oooooooo#.....",
        ".#ooo##ooo#.....",
        "#oooo##oooo#....",
        "#oo######oo#....",
        "#oo######oo#....",
        "#oooo##oooo#....",
        ".#ooo##ooo#.....",
        ".#oooooooo##....",
        "..##oooo##o##...",
        "....####..#oo#..",
        "...........#oo#.",
        "............#oo#",
        ".............##.",
        "................",
    }},
    // freehand
    {205, 0, 15, {
        "...........##...",
        "..........#oo#..",
        ".........#oo#o#.",
        "........#oo#oo#.",
        ".......#oo#oo#..",
        "......#oo#oo#...",
        ".....#oo#oo#....",
        "....#oo#oo#.....",
        "...#oo#oo#......",
        "..#oo#oo#.......",
        "..#o#oo#........",
        ".#oo#o#.........",
        ".#ooo#..........",
        "#oo##...........",
        "###.............",
        "#...............",
    }},
    // move
    {221, 7, 7, {
        ".......#........",
        "......#o#.......",
        ".....#ooo#......",
        "....###o###.....",
        "..#...#o#...#...",
        ".##...#o#...##..",
        "#oo####o####oo#.",
        "ooooooooooooooo.",
        "#oo####o####oo#.",
        ".##...#o#...##..",
        "..#...#o#...#...",
        "....###o###.....",
        ".....#ooo#......",
        "......#o#.......",
        ".......#........",
        "................",
    }},
    // calibration
    {224, 0, 0, {
        "##..............",
        "#o#.............",
        ".#o#............",
        "..#o#...........",
        "...#o#..........",
        "....#o#.........",
        ".....#o#........",
        "......#o#.......",
        ".......#o#......",
        "................",
        "#.#.#.#.#.#.#.#.",
        "################",
        "#o#o#o#o#o#o#o##",
        "#oooooooooooooo#",
        "################",
        "................",
    }},
    // stack up-down
    {227, 7, 7, {
        ".......#........",
        "......#o#.......",
        ".....#ooo#......",
        "....#ooooo#.....",
        "......#o#.......",
        "..###########...",
        "..#ooooooooo#...",
        "..###########...",
        "..#ooooooooo#...",
        "..###########...",
        "......#o#.......",
        "....#ooooo#.....",
        ".....#ooo#......",
        "......#o#.......",
        ".......#........",
        "................",
    }},
    // stack left-right
    {228, 7, 7, {
        "................",
        "................",
        "....#######.....",
        "....#ooooo#.....",
        "...#########....",
        "...#ooooooo#....",
        ".#.#ooooooo#.#..",
        "#o##ooooooo##o#.",
        ".#.#ooooooo#.#..",
        "...#ooooooo#....",
        "...#########....",
        "....#ooooo#.....",
        "....#######.....",
        "................",
        "................",
        "................",
    }},
    // stack all
    {229, 7, 7, {
        ".......#........",
        "......#o#.......",
        ".....#ooo#......",
        "...#########....",
        "...#ooooooo#....",
        "..##########....",
        ".#o#ooooooo#o#..",
        "#oo#ooooooo#oo#.",
        ".#o#ooooooo#o#..",
        "...#ooooooo#....",
        "...#########....",
        ".....#ooo#......",
        "......#o#.......",
        ".......#........",
        "................",
        "................",
    }},
    // stack move
    {232, 7, 7, {
        "................",
        "...#########....",
        "...#ooooooo#....",
        "..##########....",
        "..#ooooooo##....",
        ".##########.....",
        ".#ooooooo##.....",
        ".#ooooooo#......",
        ".#ooooooo#......",
        ".#ooooooo#......",
        ".#ooooooo#......",
        ".#########......",
        "................",
        "................",
        "................",
        "................",
    }},
    // hand
    {233, 7, 7, {
        "......##........",
        "...##.#o##......",
        "..#oo##o#o#.....",
        "..#oo##o#o#.#...",
        "...#oo#o#o##o#..",
        "...#oo#o#o#oo#..",
        ".##.#ooooo#oo#..",
        "#oo##oooooooo#..",
        "#ooo#ooooooo#...",
        ".#oooooooooo#...",
        "..#ooooooooo#...",
        "..#oooooooo#....",
        "...#ooooooo#....",
        "....#oooooo#....",
        ".....######.....",
        "................",
    }},
    // magnifying glass
    {235, 6, 6, {
        "....####........",
        "..##oooo##......",
        ".#oooooooo#.....",
        ".#oooooooo#.....",
        "#oooooooooo#....",
        "#oooooooooo#....",
        "#oooooooooo#....",
        "#oooooooooo#....",
        ".#oooooooo#.....",
        ".#oooooooo##....",
        "..##oooo##o##...",
        "....####..#oo#..",
        "...........#oo#.",
        "............#oo#",
        ".............##.",
        "................",
    }},
    // sharpen
    {239, 7, 15, {
        ".......#........",
        "......#o#.......",
        "......#o#.......",
        ".....#ooo#......",
        ".....#ooo#......",
        "....#ooooo#.....",
        "....#ooooo#.....",
        "...#ooooooo#....",
        "...#ooooooo#....",
        "..#ooooooooo#...",
        "..#ooooooooo#...",
        ".#ooooooooooo#..",
        ".#############..",
        "................",
        ".......#........",
        "......###.......",
    }},
    // stack all sync
    {243, 7, 7, {
        ".......#........",
        "......#o#.......",
        ".....#ooo#......",
        "...#########....",
        "...#o#o#o#o#....",
        "..##########....",
        ".#o#ooooooo#o#..",
        "#oo#o##o##o#oo#.",
        ".#o#ooooooo#o#..",
        "...#o##o##o#....",
        "...#########....",
        ".....#ooo#......",
        "......#o#.......",
        ".......#........",
        "................",
        "................",
    }},
};
// clang-format on

void RegisterAll(HMODULE module) {
    // Goes through the whole table in one sweep, so after the first load all drawings are
    // registered and not just the one asked for.
    for (const CursorDrawing& d : kDrawings) {
        // The buffer lives on the stack for one turn of the loop. Its address goes into the image
        // below, so the pixels are valid only until this turn ends.
        uint32_t argb[16 * 16];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The row comes first and the column second, the reverse of the x, y order of the
                // hot spot.
                char c = d.rows[y][x];
                // Alpha is in the top byte: opaque black, opaque white, or 0 for a fully
                // transparent pixel. The top row is stored first, so the pencil's tip in row 15,
                // column 0 lands at index 240.
                argb[y * 16 + x] = c == '#' ? 0xFF000000u : c == 'o' ? 0xFFFFFFFFu : 0u;
            }
        orvo::CursorImage image;
        // Must agree with the 16 x 16 buffer above, because the image carries only a bare pointer
        // to the pixels.
        image.width = 16;
        image.height = 16;
        image.hotX = d.hotX;
        image.hotY = d.hotY;
        image.argb = argb;
        // Registered under the same module and number that LoadToolCursor later passes to
        // LoadCursorA; if either differed, the lookup would not find the drawing.
        orvo::RegisterCursorResource(module, d.id, image);
    }
}

}  // namespace

// Takes the address of this very function to find the module, so the answer is the library's
// module also when another program has loaded it. The program's own handle would name the wrong
// module in that case.
HMODULE ToolCursorModule() {
    // Looked up on the first call and kept. The initialisation of a local static is guarded by the
    // language, so two threads calling at once get the same value.
    static const HMODULE module = ModuleFromAddress(reinterpret_cast<const void*>(&ToolCursorModule));
    return module;
}

// Registers the drawings if that has not happened yet, then loads the one with this id. Callers
// need no set-up call of their own.
HCURSOR LoadToolCursor(UINT id) {
    static std::once_flag once;
    // Threads that arrive during the first registration wait here until it is complete, so none of
    // them loads from a half-filled set. Should the registration throw, the flag stays unset and
    // the next call tries again.
    std::call_once(once, [] { RegisterAll(ToolCursorModule()); });
    bool known = false;
    // Only ids in the table may go on to the load. For example 221 is in the table and passes,
    // while 222 is not and gives 0 without LoadCursorA being asked.
    for (const CursorDrawing& d : kDrawings) known = known || d.id == id;
    // MAKEINTRESOURCEA puts the number into a pointer type and does not point to a string.
    // LoadCursorA returns a shared cursor, so callers do not destroy the handle.
    return known ? LoadCursorA(ToolCursorModule(), MAKEINTRESOURCEA(id)) : 0;
}
