// The exam window's controls as designed (twips), and which exam field each
// text box of the exam tabs shows.
#pragma once

#include <vector>

#include "orvoview/records/clsExam.h"
#include "platform/forms/Form.h"

namespace orvoview {

orvo::forms::FormDesign ExamWindowDesign();

// txtData(index) shows field; date fields go through GetDate.
struct ExamFieldBox {
    int index;
    String clsExam::*field;
    bool date;
};
const std::vector<ExamFieldBox>& ExamFieldBoxes();

// The exam tabs' captions (text ids), tab i showing fraData(i - 1).
constexpr int kExamTabTexts[] = {1037, 1038, 1039, 1040, 4372};
// The image tabs: image data, documents (the multimedia list).
constexpr int kImageTabTexts[] = {1151, 1153};

}  // namespace orvoview
