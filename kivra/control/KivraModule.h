// The in-process server module of Kivra: its class table, lock count and
// class factories, and its registration. The exported Dll* functions of
// libkivra.so are thin wrappers over these.
#pragma once

#include "platform/com/unknwn.h"

namespace kivra {

// Live objects plus server locks held through the class factories.
void ModuleLock();
void ModuleUnlock();
LONG ModuleLockCount();

HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID riid, void** object);
HRESULT ModuleCanUnloadNow();
HRESULT ModuleRegisterServer();
HRESULT ModuleUnregisterServer();

// Callbacks run once when the library is unloaded, last added first.
void ModuleAddTermFunc(void (*func)(void* data), void* data);
// Process detach: releases the class factories, then runs the callbacks.
void ModuleTerm();

// The ProgID each class names as the source of its error information.
extern const char16_t kImageCtrlProgId[];
extern const char16_t kImageMFProgId[];
extern const char16_t kAviFileProgId[];
extern const char16_t kCrcProgId[];

}  // namespace kivra
