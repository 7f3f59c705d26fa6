// The program's folders and the two settings files.
//
// Folders come from the environment:
//  - AppFolder: "TAVU_LOCATION" up to, not including, its last '/' (the
//    program's folder: application settings, string table, scripts,
//    brushes, swatches, help page); empty when unset or without '/';
//  - HomeFolder: "HOME", or AppFolder when "HOME" is unset or empty;
//  - FontsFolder: "TAVU_FONTS" unchanged (empty when unset).
//
// Settings files hold a KW_Message in its text form without the what line:
//  - user settings: "HOME" joined with "." + name + ".user.settings" (the
//    bare file name in the current folder when "HOME" is unset);
//  - application settings: AppFolder joined with name + ".app.settings".
//
// Reading keeps every pair the file gives: a line that holds no pair (a
// hand-edited value without quotes, say) is skipped, not the rest of the
// file. A store is never written over a file that was not read whole
// unless a setting changed; it is then written with those lines kept at the
// end. A file that is there but cannot be read is never replaced.
// A store without pairs is never written, so the file keeps its contents.
// Otherwise the store is written into a new file beside the old one, which
// then replaces it in one step: a write that fails half-way leaves the
// previous file as it was. A settings path that is a symbolic link updates
// the file it points at.
#ifndef TAVU_UI_CORE_KW_SETTINGS_H
#define TAVU_UI_CORE_KW_SETTINGS_H

#include <cstdint>

#include "foundation/kw_path.h"

class KW_Message;

KW_Path AppFolder();
KW_Path HomeFolder();
KW_Path FontsFolder();

// The settings file paths for an application name (see above).
KW_Path UserSettingsPath(const char* appName);
KW_Path AppSettingsPath(const char* appName);

// Loads the file into the store (KW_Message::LoadFromFile: a missing or
// unreadable file leaves the store as it was).
void LoadSettingsFile(KW_Message* store, const char* path);

// Writes the store as described above. 0 when written (or when the file
// already holds exactly the store's text: it is then left untouched), 1
// when the store is empty and nothing was written; -3 for a null store or path, -6 when the
// new file cannot be created, -7 when the file there cannot be read or
// writing or replacing fails (the old file is then unchanged and no new
// file is left behind).
int32_t SaveSettingsFile(const KW_Message* store, const char* path);

// The folder the file dialogs start in; empty at start. The dialogs set it
// to the folder of the chosen file; the application restores it from its
// preferences at start-up.
KW_Path& KW_CurrentFolder();

#endif
