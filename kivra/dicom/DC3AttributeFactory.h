// Attributes made from text by the dictionary VR of their tag.
#pragma once
#include "kivra/dicom/DC3Tag.h"

class DC3Attribute;
struct DC3DictEntry;

// *error 1 when no attribute could be made (unknown tag, VR without a text form).
void CreateAttributeFromText(DC3Tag tag, const char* text, DC3Attribute** attribute, int* error);
void CreateAttribute(DC3Tag tag, const DC3DictEntry* entry, const char* text, DC3Attribute** attribute, int* error);
