/*
 * Holds the design data of the picture buttons and the toolbar separators as two constant tables,
 * and looks a button up by its number. The window's design walks both tables to create the
 * controls, while RibbonButtons later asks FindButton for facts it does not read back from the
 * control: the container and the tag variant. Both tables are built on the first call and then
 * shared by reference, so the pointers FindButton gives out stay good until the program's static
 * objects are destroyed.
 */
#include "orvoview/viewer/form/ViewerToolbarInventory.h"

namespace orvoview::viewer {

// Rows run container by container, not in the order of the numbers: button 0 stands behind the 33
// rows of the toolbar. A button's number is therefore no subscript into this list; FindButton does
// that step.
const std::vector<ToolbarButtonDesign>& ToolbarButtons() {
    // In a row of touching buttons each left is the one before plus its width, so button 17 starts
    // at 15 + 330 = 345. A separator between two buttons adds its 90 twips: button 19 ends at 1335
    // + 330 = 1665 and button 21 starts at 1755. A wider button thus means new lefts for the
    // buttons and separators after it. The container text must name a control of the window's
    // design, because the button is created inside it.
    static const std::vector<ToolbarButtonDesign> list = {
        {16, u"tools", 15, 15, 330, 32, 1, 1396, u"", u"", u"", true},
        {17, u"tools", 345, 15, 330, 33, 1, 1397, u"", u"", u"", true},
        {46, u"tools", 675, 15, 330, 71, 1, 4428, u"", u"", u"", true},
        {18, u"tools", 1005, 15, 330, 34, 1, 1398, u"", u"", u"", true},
        {19, u"tools", 1335, 15, 330, 35, 1, 1399, u"", u"", u"", true},
        {21, u"tools", 1755, 15, 330, 36, 1, 1402, u"", u"", u"", true},
        {26, u"tools", 2085, 15, 330, 41, 1, 1407, u"", u"", u"", true},
        {22, u"tools", 2415, 15, 330, 37, 1, 1403, u"", u"", u"", true},
        {27, u"tools", 2745, 15, 330, 42, 1, 1408, u"", u"", u"", true},
        {23, u"tools", 3075, 15, 330, 38, 1, 1404, u"", u"", u"", true},
        {28, u"tools", 3405, 15, 330, 43, 1, 1409, u"", u"", u"", true},
        {24, u"tools", 3735, 15, 330, 39, 1, 1405, u"", u"", u"", true},
        {29, u"tools", 4065, 15, 330, 44, 1, 1410, u"", u"", u"", true},
        {25, u"tools", 4395, 15, 330, 40, 1, 1406, u"", u"", u"", true},
        {108, u"tools", 4815, 15, 330, 29, 10, 1633, u"", u"", u"", true},
        {112, u"tools", 5145, 15, 330, 24, 10, 1632, u"", u"", u"", true},
        {20, u"tools", 5565, 15, 330, 8, 1, 1400, u"", u"", u"", true},
        {52, u"tools", 5895, 15, 330, 89, 2, 1434, u"", u"1434", u"-2", true},
        {32, u"tools", 6315, 15, 330, 19, 2, 1320, u"", u"", u"", true},
        {33, u"tools", 6645, 15, 330, 20, 2, 1321, u"", u"", u"", true},
        {34, u"tools", 6975, 15, 330, 21, 2, 1319, u"", u"", u"", true},
        {35, u"tools", 7305, 15, 330, 22, 2, 1318, u"", u"", u"", true},
        {45, u"tools", 7725, 15, 330, 9, 1, 1401, u"", u"", u"", true},
        {31, u"tools", 8055, 15, 330, 23, 2, 1322, u"", u"", u"", true},
        {41, u"tools", 8385, 15, 330, 70, 1, 4055, u"", u"", u"", true},
        {42, u"tools", 8715, 15, 330, 89, 2, 1348, u"", u"1348", u"-2", true},
        {43, u"tools", 9045, 15, 330, 89, 2, 1347, u"", u"1347", u"-2", true},
        {44, u"tools", 9375, 15, 330, 53, 2, 1314, u"", u"", u"", true},
        {54, u"tools", 9795, 15, 330, 89, 2, 0, u"Insert Template", u"", u"-2", false},
        {55, u"tools", 10125, 15, 330, 57, 1, 0, u"Rotate", u"", u"", false},
        {60, u"tools", 10545, 15, 330, 66, 2, 4282, u"", u"", u"", true},
        {61, u"tools", 10890, 15, 330, 67, 2, 4283, u"", u"", u"", true},
        {58, u"tools", 12105, 15, 330, 89, 2, 4797, u"", u"4797", u"-2", true},
        {0, u"VPanel1(0)", 15, 15, 330, 1, 1, 0, u"", u"", u"", true},
        {1, u"VPanel1(0)", 345, 15, 330, 2, 1, 0, u"", u"", u"", true},
        {2, u"VPanel1(0)", 675, 15, 330, 3, 1, 0, u"", u"", u"", true},
        {3, u"VPanel1(0)", 1005, 15, 330, 4, 1, 0, u"", u"", u"", true},
        {51, u"VPanel1(0)", 1335, 15, 330, 5, 1, 0, u"", u"", u"", true},
        {4, u"VPanel1(0)", 1665, 15, 330, 7, 1, 0, u"", u"", u"", true},
        {47, u"VPanel1(0)", 2100, 15, 390, 54, 2, 0, u"", u"", u"-3", true},
        {5, u"VPanel1(1)", 15, 15, 330, 11, 1, 1392, u"", u"", u"", true},
        {6, u"VPanel1(1)", 345, 15, 330, 13, 1, 1393, u"", u"", u"", true},
        {63, u"VPanel1(1)", 1500, 15, 330, 75, 4, 4667, u"", u"", u"", true},
        {48, u"VPanel1(1)", 1830, 15, 330, 52, 2, 4281, u"", u"", u"", true},
        {50, u"VPanel1(1)", 2160, 15, 330, 51, 3, 4284, u"", u"", u"", true},
        {7, u"VPanel1(3)", 15, 15, 330, 12, 1, 1394, u"", u"", u"", true},
        {30, u"VPanel1(3)", 435, 15, 2055, 0, 2, 0, u"", u"", u"-3", true},
        {40, u"VPanel1(4)", 15, 15, 330, 58, 1, 4024, u"", u"", u"", true},
        {53, u"VPanel1(4)", 435, 15, 2055, 0, 2, 0, u"", u"", u"-3", true},
        {39, u"VPanel1(2)", 15, 15, 615, 17, 3, 1339, u"", u"", u"-3", true},
        {36, u"VPanel1(2)", 720, 15, 330, 15, 1, 5521, u"", u"", u"", true},
        {37, u"VPanel1(2)", 1050, 15, 330, 16, 1, 5522, u"", u"", u"", true},
        {38, u"VPanel1(2)", 1380, 15, 330, 14, 1, 5523, u"", u"", u"", true},
        {12, u"toolsWidth", 15, 15, 330, 24, 1, 0, u"", u"", u"", true},
        {13, u"toolsWidth", 15, 345, 330, 25, 1, 0, u"", u"", u"", true},
        {14, u"toolsWidth", 15, 675, 330, 26, 1, 0, u"", u"", u"", true},
        {15, u"toolsWidth", 15, 1005, 330, 27, 1, 0, u"", u"", u"", true},
        {8, u"toolsColor", 15, 15, 330, 28, 1, 0, u"", u"", u"", true},
        {9, u"toolsColor", 15, 345, 330, 29, 1, 0, u"", u"", u"", true},
        {10, u"toolsColor", 15, 675, 330, 30, 1, 0, u"", u"", u"", true},
        {11, u"toolsColor", 15, 1005, 330, 31, 1, 0, u"", u"", u"", true},
        {56, u"toolsColor", 15, 1335, 330, 68, 1, 0, u"", u"", u"", true},
        {57, u"toolsColor", 15, 1665, 330, 69, 1, 0, u"", u"", u"", true},
    };
    return list;
}

// Returns the first row with this number, so a number may stand in the table only once: a second
// row would still become a control but never be found here. The result points into the shared
// table and is not the caller's to free.
const ToolbarButtonDesign* FindButton(int32_t index) {
    for (const ToolbarButtonDesign& b : ToolbarButtons())
        if (b.index == index) return &b;
    // Numbers without a row end here, 49 for one, so callers test for null.
    return nullptr;
}

// Separator numbers are a series of their own and overlap those of the buttons: 10 is also a
// button in toolsColor, so they must not be passed to FindButton. A left is the right edge of the
// button before it, as in 5145 + 330 = 5475 behind button 112; only separator 10 stands free.
const std::vector<SeparatorDesign>& ToolbarSeparators() {
    // Element order of the toolbar: 2 after 19, 0 after 25, 4 after 112, 1 after 52, 3 after 35, 8 after 44, 10 before 58.
    static const std::vector<SeparatorDesign> list = {{2, 1665}, {0, 4725}, {4, 5475},  {1, 6225},
                                                      {3, 7635}, {8, 9705}, {10, 12000}};
    return list;
}

}  // namespace orvoview::viewer
