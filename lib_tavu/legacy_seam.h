// The hand-off of older document files to the older-format reader.
//
// Documents of format versions 8 to 10 cannot be read by the document
// reader itself. When it meets one in a file, it asks the converter
// installed here to read the file at that path and to write the whole
// document into a stream in the current text form (its version line reads
// "version 11"); the reader then reads that text instead. The older-format
// library installs its converter once at start-up, before documents are
// opened. Without a converter such files are refused as older files that
// could not be opened.
#ifndef TAVU_LIB_TAVU_LEGACY_SEAM_H
#define TAVU_LIB_TAVU_LEGACY_SEAM_H

class KW_IoStream;

// Reads the older document at path and writes it into out in the current
// text form. False when the older file could not be read (out is then
// ignored).
typedef bool (*TavuLegacyConverter)(const char* path, KW_IoStream* out);

// Installs the converter; null removes it again (older files are refused).
void SetTavuLegacyConverter(TavuLegacyConverter converter);
// The installed converter; null when none.
TavuLegacyConverter GetTavuLegacyConverter();

#endif
