// Reading DICOM files and data sets into DC3ListofAttributes.
#pragma once
#include <cstdint>
#include <memory>
#include "kivra/dicom/DC3Tag.h"

class DC3Attribute;
class DC3istream;
class DC3ifstream;
class DC3ListofAttributes;
class DC3PrivateCreators;
class DC3SequenceOfItems;
struct DC3Item;

// Sequences nested deeper than this are skipped (their element is dropped).
constexpr int DC3_MAX_SEQUENCE_DEPTH = 64;

// Reads the whole file into the data set and stores the file name. The data
// set's large values are detached from the (closed) stream afterwards.
int ReadDicomFile(const char* fileName, DC3ListofAttributes* dataSet);
// 1 when the end was reached, 0 when the stream failed otherwise.
int ReadDataSet(DC3istream* stream, DC3ListofAttributes* dataSet);
// One element. Returns 1 when a tag was read (set in *tag). *attribute (owned by
// the caller) is null for items, delimiters, skipped and failed elements; *error
// is 1 for an element consumed without becoming an attribute.
int ReadDataElement(DC3istream* stream, DC3PrivateCreators* creators, DC3Tag* tag, DC3Attribute** attribute,
                    int* error);
void ReadItems(DC3SequenceOfItems* sequence, DC3istream* stream, uint32_t length);
void ReadItem(DC3Item* item, DC3istream* stream, uint32_t length);
// Moves past a value of undefined length (items up to and including the
// sequence delimitation item), without recursion.
void SkipUndefinedLength(DC3istream& stream);
// Opens a file for copying values from it: the stream is positioned in the
// data set's syntax (a deflated data set is inflated). Null when not DICOM.
std::unique_ptr<DC3ifstream> OpenDataSetStream(const char* fileName);
