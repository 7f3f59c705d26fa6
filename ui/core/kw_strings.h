// KW_StringTable: the application's interface texts by number.
//
// Every window, dialog and widget asks for its texts by a numeric id with an
// English default. The table file (one id and a double-quoted text per line,
// read by Load) may replace any of them; a text the file lacks is entered
// with its default on first use.
//
// Ids and texts are kept in two parallel arrays, room for 32 at first,
// doubled when full; ids are unique. Growing moves the texts' buffers into
// the new array, so a text handed out stays where it is until its own entry
// is set again (or the table is emptied). No lock: main thread only.
#ifndef TAVU_UI_CORE_KW_STRINGS_H
#define TAVU_UI_CORE_KW_STRINGS_H

#include <cstdint>
#include <memory>

#include "foundation/kw_string.h"

class KW_StringTable {
public:
    static constexpr int32_t kInitialCapacity = 32;
    // Longest text the file reader takes: the quoted text must fit a buffer
    // of this size (so at most 1022 characters).
    static constexpr int32_t kReadBufferSize = 1024;

    KW_StringTable(); // empty, room for 32

    KW_StringTable(const KW_StringTable&) = delete;
    KW_StringTable& operator=(const KW_StringTable&) = delete;

    // The table's text for the id. When the id is absent, the default (null
    // counts as "") is entered under the id and returned. The text stays
    // valid until the entry is set again.
    const char* GetString(int32_t id, const char* defaultText);
    // Replaces the text of the id, or appends id and text.
    void SetString(int32_t id, const char* text);
    // The text of the id, null when absent (nothing is entered).
    const char* Find(int32_t id) const;

    // Empties the table and reads the file: until its end, an integer and
    // then a double-quoted text (no escapes, line breaks inside the quotes
    // kept). A line that does not start with an integer is skipped; an id
    // whose text cannot be read stores nothing and reading goes on from
    // where the scan stopped. Later lines with the same id win. A file that
    // cannot be opened leaves the table empty. Returns the number of texts
    // stored, or -6 when the file cannot be opened.
    int32_t Load(const char* path);

    // Empties the table with room for 32 entries.
    void Clear();

    int32_t CountEntries() const { return fCount; }
    int32_t Capacity() const { return fCapacity; }
    int32_t IdAt(int32_t index) const;       // 0 outside the table
    const char* TextAt(int32_t index) const; // "" outside the table

private:
    int32_t IndexOf(int32_t id) const;

    int32_t fCount = 0;
    int32_t fCapacity = kInitialCapacity;
    std::unique_ptr<int32_t[]> fIds;
    std::unique_ptr<KW_String[]> fTexts;
};

#endif
