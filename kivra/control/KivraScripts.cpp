/*
 * Holds the registry script of each class as text and hands it out by resource id. The scripts
 * share one pattern: a versioned and an unversioned ProgID lead to the CLSID, and the CLSID key
 * leads back to both and to the module file. %MODULE% stays in the text as a placeholder and is
 * filled in when the script is run.
 */
#include "kivra/control/KivraScripts.h"

namespace kivra {

namespace {

// VImage: the control, with the entries containers look for.
const char kImageCtrlScript[] = R"(HKCR
{
	Kivra.ImageCtrl.1 = s 'ImageCtrl Class'
	{
		CLSID = s '{60AF82CE-2305-11D3-927D-0000E8DF8AEE}'
	}
	Kivra.ImageCtrl = s 'ImageCtrl Class'
	{
		CLSID = s '{60AF82CE-2305-11D3-927D-0000E8DF8AEE}'
		CurVer = s 'Kivra.ImageCtrl.1'
	}
	NoRemove CLSID
	{
		ForceRemove {60AF82CE-2305-11D3-927D-0000E8DF8AEE} = s 'ImageCtrl Class'
		{
			ProgID = s 'Kivra.ImageCtrl.1'
			VersionIndependentProgID = s 'Kivra.ImageCtrl'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			ForceRemove 'Control'
			ForceRemove 'Insertable'
			ForceRemove 'ToolboxBitmap32' = s '%MODULE%, 101'
			'MiscStatus' = s '0'
			{
				'1' = s '131473'
			}
			'TypeLib' = s '{60AF82C1-2305-11D3-927D-0000E8DF8AEE}'
			'Version' = s '1.1'
		}
	}
}
)";

// The CLSID stands three times in this script and must be the same in each place. NoRemove keeps
// the shared CLSID key of the registry when the class is unregistered, while ForceRemove clears
// the class's own key before it is written again.
const char kImageMFScript[] = R"(HKCR
{
	Kivra.VImageMF.1 = s 'VImageMF Class'
	{
		CLSID = s '{AC4EEE22-4FE0-402B-B93D-197C3D78F055}'
	}
	Kivra.VImageMF = s 'VImageMF Class'
	{
		CLSID = s '{AC4EEE22-4FE0-402B-B93D-197C3D78F055}'
		CurVer = s 'Kivra.VImageMF.1'
	}
	NoRemove CLSID
	{
		ForceRemove {AC4EEE22-4FE0-402B-B93D-197C3D78F055} = s 'VImageMF Class'
		{
			ProgID = s 'Kivra.VImageMF.1'
			VersionIndependentProgID = s 'Kivra.VImageMF'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			'TypeLib' = s '{60AF82C1-2305-11D3-927D-0000E8DF8AEE}'
		}
	}
}
)";

// CurVer leads from the unversioned ProgID to the current one, so a new version number has to
// change there, in the versioned key and under ProgID.
const char kAviFileScript[] = R"(HKCR
{
	Kivra.VAviFile.1 = s 'VAviFile Class'
	{
		CLSID = s '{B17902B1-7B0F-11D3-947C-00E018000E87}'
	}
	Kivra.VAviFile = s 'VAviFile Class'
	{
		CLSID = s '{B17902B1-7B0F-11D3-947C-00E018000E87}'
		CurVer = s 'Kivra.VAviFile.1'
	}
	NoRemove CLSID
	{
		ForceRemove {B17902B1-7B0F-11D3-947C-00E018000E87} = s 'VAviFile Class'
		{
			ProgID = s 'Kivra.VAviFile.1'
			VersionIndependentProgID = s 'Kivra.VAviFile'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			'TypeLib' = s '{60AF82C1-2305-11D3-927D-0000E8DF8AEE}'
		}
	}
}
)";

// The TypeLib value is the same GUID in all four scripts.
const char kCrcScript[] = R"(HKCR
{
	Kivra.VCrc.1 = s 'VCrc Class'
	{
		CLSID = s '{9AA843B4-5ACE-4A14-B17F-6FB0A7E41D6F}'
	}
	Kivra.VCrc = s 'VCrc Class'
	{
		CLSID = s '{9AA843B4-5ACE-4A14-B17F-6FB0A7E41D6F}'
		CurVer = s 'Kivra.VCrc.1'
	}
	NoRemove CLSID
	{
		ForceRemove {9AA843B4-5ACE-4A14-B17F-6FB0A7E41D6F} = s 'VCrc Class'
		{
			ProgID = s 'Kivra.VCrc.1'
			VersionIndependentProgID = s 'Kivra.VCrc'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			'TypeLib' = s '{60AF82C1-2305-11D3-927D-0000E8DF8AEE}'
		}
	}
}
)";

}  // namespace

// The text is static and must not be freed. A new class needs both a script and a case here.
const char* RegistryScript(int id) {
    switch (id) {
    case 102: return kImageCtrlScript;
    case 113: return kImageMFScript;
    case 114: return kAviFileScript;
    case 115: return kCrcScript;
    default: return nullptr;
    }
}

}  // namespace kivra
