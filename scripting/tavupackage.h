// The TAVU script package: the application's document model, editing canvas
// and script-facing objects, registered in the global table TAVU.
//
// The bindings are generated from tavupackage.pkg by tolua++ (conventions in
// scripting/scriptbinding.h). The script host opens the packages in this
// order: KW, KW.GUI, SimpleDialogRegister, then TAVU last.
#ifndef TAVU_SCRIPTING_TAVUPACKAGE_H
#define TAVU_SCRIPTING_TAVUPACKAGE_H

struct lua_State;

// The first code of the messages that belong to the current tool script (or
// to a script dialog's script): MSG_BASE .. MSG_BASE + 1000.
enum {
    MSG_BASE = -10000
};

// Declares the package's type names, creates the table TAVU and registers
// the package in it; returns 1.
int OpenTavuPackage(lua_State* L);

#endif
