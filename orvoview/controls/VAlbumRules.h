// The album's decision tables, free of controls: which kind of press a mouse
// button and key state make, which image takes the focus after a deletion,
// and which popup-menu items show and are enabled.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace orvoview {

enum class AlbumPress { Range, Toggle, Plain };
// Shift alone makes a range and Ctrl alone a toggle, only with multi-selection.
AlbumPress AlbumPressKind(int16_t shift, bool allowMultiSelect);

// The image (from 1) to focus after the focused or selected images go; 0 for none.
// selected[i - 1] is image i's Selected flag.
int32_t ChooseFocusAfterDelete(const std::vector<bool>& selected, int32_t focus);

// The popup menu's items by number, as PreparePopupMenu leaves them.
struct AlbumMenuItem {
    bool shown = false;
    bool enabled = true;
};
struct AlbumMenuInput {
    bool readOnly = false;
    bool allowMultiSelect = false;
    bool importImage = false;
    bool hasImages = false;
    bool focusInReport = false;      // Focus is not 0 and its image is in the report
    bool focusSet = false;           // Focus is not 0
    bool focusIsDicom = false;       // the focused image is a DICOM file
    bool showImagesEnabled = false;  // EnableHideSomeSeries was called
};
using AlbumMenu = std::map<int, AlbumMenuItem>;
// Items 40 and 62, once hidden in import mode, stay hidden: pass the previous state.
AlbumMenu PrepareAlbumMenu(const AlbumMenuInput& in, const AlbumMenu& previous = {});

// The menu's items in order, with their text references ("-" a separator).
struct AlbumMenuDesign {
    int index;
    const char16_t* caption;
};
const std::vector<AlbumMenuDesign>& AlbumMenuItems();

}  // namespace orvoview
