// Processing recipes: the cell popup's commands, the active recipe and the
// global recipes. Recipes carry no processing here (running one does
// nothing); these handlers keep the bookkeeping: which lines each cached
// image collects and which image the active recipe came from.
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {

// An option that is neither of these two values selects by series: the handlers then compare
// SeriesNumber with that of the active image.
constexpr int32_t kSelected = 1, kAll = 0;

}  // namespace

// Created on first call. mnuMontage_Click tests the pointer itself before applying, so merely
// looking for a recipe does not create an empty one.
clsMontage& ViewerMenus::ActiveRecipe() {
    if (!activeRecipe_) activeRecipe_ = std::make_unique<clsMontage>();
    return *activeRecipe_;
}

clsMontageColl& ViewerMenus::GlobalRecipes() {
    if (!globalRecipes_) globalRecipes_ = std::make_unique<clsMontageColl>();
    return *globalRecipes_;
}

// Clearing the source ID makes the comparison in mnuMontage_Click fail for this image, so the
// active recipe can be applied to it again after the reload.
void ViewerMenus::ImageReloaded(int32_t imageId) {
    if (activeRecipe_ && activeRecipe_->ImageID == imageId) activeRecipe_->ImageID = 0;
}

// Lines are appended, not replaced: an image with 2 collected lines that gets a recipe of 3 ends
// with 5. Without a cache entry, the recipe still runs and the cell image is still stored.
void ViewerMenus::ApplyRecipe(ICell& cell, int32_t cellIndex, const clsMontageAction& recipe) {
    Run(recipe, cell);
    if (clsMontageAction* own = CacheRecipe(cell))
        own->Lines.insert(own->Lines.end(), recipe.Lines.begin(), recipe.Lines.end());
    view_.Display().StoreCellImageInCache(int16_t(cellIndex), false);
}

void ViewerMenus::mnuButtons_Click(int16_t Index, const String& tag) {
    if (Index < 1000) {
        // Tags have a four-character prefix, so "Key_39" gives button 39; a tag of four characters
        // or fewer gives 0.
        const int32_t button = tag.size() > 4 ? int32_t(orvo::forms::Val(tag.substr(4))) : 0;
        if (p_.buttonEnabled && p_.buttonEnabled(button) && p_.pressButton) p_.pressButton(button);
    } else if (Index == 1002) {
        mnuMontage_Click(10);
    }
}

// Index 10 saves a report, 20 applies the active recipe and then saves, 30 applies it and may
// spread it to other cells, and 25 takes the image's collected lines as the new active recipe.
void ViewerMenus::mnuMontage_Click(int16_t Index) {
    const int32_t active = view_.ActiveCell();
    ICell* c = ActiveImageCell();
    if (!c) return;
    clsImage* record = RecordOf(*c);
    if (!record) return;

    if ((Index == 20 || Index == 30) && activeRecipe_ && !activeRecipe_->Action.Lines.empty()) {
        const clsMontage& recipe = *activeRecipe_;
        // The source image already holds these lines; applying the recipe to it would collect them
        // twice.
        if (recipe.ImageID != record->ID()) {
            ApplyRecipe(*c, active, recipe.Action);
            if (p_.grayBar) p_.grayBar->SetLevelWidth(c->WindowWidth(), c->WindowCenter());
        }
        const int32_t option = Option();
        if (Index == 30 && option != kSelected) {
            const int32_t cells = int32_t(view_.mViewNumX) * view_.mViewNumY;
            for (int32_t i = 1; i <= cells; ++i) {
                ICell* other = view_.Cell(i);
                if (i == active || !other || !other->IsImage()) continue;
                clsImage* rec = RecordOf(*other);
                if (!rec || rec->ID() == recipe.ImageID) continue;
                if (option == kAll || rec->SeriesNumber == record->SeriesNumber) ApplyRecipe(*other, i, recipe.Action);
            }
        }
    }
    if (Index == 10 || Index == 20) {
        // The report record is not written anywhere here, so the image gets
        // no report mark: the album would claim a report image that does not exist.
        clsMontage report;
        // Read after the apply step, so for Index 20 the report includes the lines just appended.
        const clsMontageAction* lines = CacheRecipe(*c);
        const int32_t frame = record->NOF > 1 && p_.slider ? p_.slider->Value() : 0;
        report.MakeMontage(*c, *record, lines ? *lines : clsMontageAction{}, frame, false);
        report.SaveMontage(false, {});
    } else if (Index == 25) {
        const clsMontageAction* lines = CacheRecipe(*c);
        // An image with no cache entry yields an empty action, and a later 20 or 30 then finds no
        // lines to apply.
        ActiveRecipe().MakeMontage(*c, *record, lines ? *lines : clsMontageAction{}, 0, true);
    }
}

// Index counts from 1. There is no source-image test as in mnuMontage_Click, so a repeated click
// appends the lines again.
void ViewerMenus::mnuMontageGlobal_Click(int16_t Index) {
    if (!globalRecipes_ || Index < 1 || Index > globalRecipes_->Count()) return;
    // The shared pointer keeps the recipe alive through the loop, even if the collection drops it
    // meanwhile.
    const std::shared_ptr<clsMontage> recipe = globalRecipes_->Item(Index);
    if (!recipe || recipe->Action.Lines.empty()) return;
    const int32_t active = view_.ActiveCell();
    ICell* c = ActiveImageCell();
    clsImage* record = c ? RecordOf(*c) : nullptr;
    if (c) {
        ApplyRecipe(*c, active, recipe->Action);
        if (p_.grayBar) p_.grayBar->SetLevelWidth(c->WindowWidth(), c->WindowCenter());
    }
    const int32_t option = Option();
    if (option == kSelected) return;
    const int32_t cells = int32_t(view_.mViewNumX) * view_.mViewNumY;
    for (int32_t i = 1; i <= cells; ++i) {
        ICell* other = view_.Cell(i);
        if (i == active || !other || !other->IsImage()) continue;
        clsImage* rec = RecordOf(*other);
        // Without a record for the active cell there is no series to compare, so only the all
        // option reaches other cells.
        if (option == kAll || (rec && record && rec->SeriesNumber == record->SeriesNumber))
            ApplyRecipe(*other, i, recipe->Action);
    }
}

}  // namespace orvoview::viewer
