// The font list: the font files of the fonts folder ("TAVU_FONTS", see
// FontsFolder) by display name ("<family> <style>", KW_Font::Name) and file
// name, in the folder's listing order. Entries that do not open as a font
// are left out.
//
// Process-wide: read once per run on first use (by any function below) and
// kept until exit, so fonts added to the folder later in the run are not
// seen. Main thread only.
#ifndef TAVU_UI_KW_FONTLIST_H
#define TAVU_UI_KW_FONTLIST_H

class KW_Font;

// Fills the font list on the first call of the run; later calls return.
void ScanFontFolder();
int CountFonts();
// The display name of font i; null outside the list.
const char* FontDisplayName(int i);
// A new font (the caller deletes it) from file i of the list, or from the
// first font whose display name equals name byte for byte; null when there
// is none or it does not open.
KW_Font* OpenFontByIndex(int i);
KW_Font* OpenFontByFamily(const char* name);

#endif
