// Attribute values across COM: 8-bit text to and from BSTR in the data set's code
// page, one value to a VARIANT, all values to a SAFEARRAY in a VARIANT, and text
// to a new attribute. Code pages: 20127, 28591, 28592, 1250, 0 (the ANSI page).
#pragma once
#include <cstdint>
#include <string>
#include "platform/com/oleauto.h"

class DC3Attribute;
class DC3istream;
class DC3ListofAttributes;

// New BSTR (caller frees) of length bytes, or up to the NUL for -1; null for no text.
BSTR AnsiToBstr(const char* bytes, int length, UINT codePage);
// The 8-bit text of a BSTR (empty for null or when nothing converts).
void BstrToAnsi(BSTR text, std::string* out, UINT codePage);
// Value number index (from 0); VT_EMPTY when there is none. A sequence item's data
// set travels as a VT_I4 pointer token of the platform (never a raw address).
void AttributeToVariant(DC3Attribute* attribute, int index, UINT codePage, VARIANT* out);
// All values: 0 when stored, 1 (S_FALSE) for null, sequence or undefined length,
// E_UNEXPECTED when no array could be made (or the value claims more bytes than
// the stream holds). Large values are read through the stream.
HRESULT AttributeToSafeArray(DC3istream* stream, DC3Attribute* attribute, UINT codePage, VARIANT* out);
// Creates or replaces the attribute from text; clientTag has the group in the high
// half. 0 when an attribute was stored, 1 when nothing was set.
int SetAttributeText(DC3ListofAttributes* dataSet, uint32_t clientTag, BSTR text, UINT codePage);
