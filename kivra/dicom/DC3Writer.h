// Writing data sets as DICOM Part-10 files with the system's file meta information.
#pragma once
#include <cstdint>

class DC3Attribute;
class DC3ListofAttributes;
struct DC3TransferSyntax;

// Root of the organisation's UIDs; the Implementation Class UID is root + ".9.17.3.0.63.75".
// The setting "UidRoot" (REG_SZ under HKCU, else HKLM, Software\PELK\Kivra)
// replaces the built-in root; a root that is not numeric components or too long
// for the UID is ignored.
const char* DC3GetOrganisationUidRoot();
void DC3SetOrganisationUidRoot(const char* root);

// Writes the data set (changed by the call: meta group rebuilt, group lengths and
// Length to End removed, XS resolved). Large values are copied from
// sourceFileName. 1 when every element was written completely, else 0.
int SaveDataSet(const char* fileName, const char* syntaxUid, DC3ListofAttributes* dataSet, const char* sourceFileName);
// withMeta 1: rebuild group 0002 for uid; 0: remove it.
void BuildFileMetaInformation(DC3ListofAttributes* dataSet, const char* uid, int withMeta);
