// The DICOM attribute window: every attribute of one image file as a table
// of tag, value representation, description and value, shown modally.
#pragma once

#include "orvoview/records/clsImage.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Form.h"
#include "platform/forms/SSCommand.h"

namespace orvoview {

class frmDicomAttributes : public orvo::forms::Form {
public:
    frmDicomAttributes();

    bool pVisible = false;  // loaded

    // Only DICOM records open it; a file that cannot be read shows text 6034.
    void ShowMe(clsImage& c);
    // ShowMe without the modal show: true when the grid was filled.
    bool Fill(clsImage& c);

    orvo::forms::Ctl<orvo::forms::FlexGrid> Grid{this, u"Grid"};
    orvo::forms::Ctl<orvo::forms::SSCommand> VButton1{this, u"VButton1"};

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload(int16_t& Cancel) override;
};

}  // namespace orvoview
