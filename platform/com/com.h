// The COM and OLE Automation runtime in one include:
//   guid.h            GUID/CLSID/IID, text forms
//   comerror.h        HRESULT codes (DISP_E_, CLASS_E_, REGDB_E_, CO_E_, CONNECT_E_, TYPE_E_)
//   oleauto.h         BSTR, VARIANT, SAFEARRAY, DISPPARAMS, EXCEPINFO and their functions
//   unknwn.h          IUnknown, IClassFactory
//   oaidl.h           IDispatch, ITypeInfo (table-backed), IErrorInfo and error info functions
//   ocidl.h           connection points, IProvideClassInfo(2), IPropertyNotifySink, IFont, IPicture
//   olectl.h          OleTranslateColor
//   objbase.h         CoInitialize, CoCreateInstance, ProgIDs, task memory
//   dispatch_table.h  dispatch tables: GetIDsOfNames/Invoke served from a static table
//   dispatch_client.h calling any IDispatch by name or dispid
//   connection_point.h connection point implementation and event firing
//   registrar.h       registration scripts, categories, type-library entries
#pragma once

#include "platform/com/guid.h"
#include "platform/com/comerror.h"
#include "platform/com/oleauto.h"
#include "platform/com/unknwn.h"
#include "platform/com/oaidl.h"
#include "platform/com/ocidl.h"
#include "platform/com/olectl.h"
#include "platform/com/objbase.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/dispatch_client.h"
#include "platform/com/connection_point.h"
#include "platform/com/registrar.h"
