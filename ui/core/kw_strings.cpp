/*
 * Keeps interface texts in two parallel arrays that share one index, and looks ids up by a linear
 * scan. GetString enters a missing id through SetString and then finds it again, so both paths end
 * at the same entry. Load empties the table first and sends each parsed pair through SetString, so
 * a later line with the same id overwrites an earlier one.
 */
#include "ui/core/kw_strings.h"

#include <utility>

#include "foundation/kw_filestream.h"

KW_StringTable::KW_StringTable()
    : fIds(std::make_unique<int32_t[]>(kInitialCapacity)),
      fTexts(std::make_unique<KW_String[]>(kInitialCapacity))
{}

void KW_StringTable::Clear()
{
    fCount = 0;
    fCapacity = kInitialCapacity;
    // Fresh arrays of 32 replace any grown ones, so every text pointer handed out before becomes
    // invalid.
    fIds = std::make_unique<int32_t[]>(kInitialCapacity);
    fTexts = std::make_unique<KW_String[]>(kInitialCapacity);
}

int32_t KW_StringTable::IndexOf(int32_t id) const
{
    for (int32_t i = 0; i < fCount; i++) {
        if (fIds[i] == id)
            return i;
    }
    return -1;
}

const char* KW_StringTable::Find(int32_t id) const
{
    const int32_t i = IndexOf(id);
    return i >= 0 ? fTexts[i].Text() : nullptr;
}

const char* KW_StringTable::GetString(int32_t id, const char* defaultText)
{
    int32_t i = IndexOf(id);
    if (i < 0) {
        SetString(id, defaultText);
        // Searched again rather than assumed, because SetString may have reallocated the arrays;
        // the new entry is the last one.
        i = IndexOf(id);
    }
    return fTexts[i].Text();
}

void KW_StringTable::SetString(int32_t id, const char* text)
{
    // Growth is checked before the id is searched, so a full table doubles even when the call only
    // replaces an existing text: 32 entries become room for 64.
    if (fCount == fCapacity) {
        const int32_t capacity = fCapacity * 2;
        auto ids = std::make_unique<int32_t[]>(capacity);
        auto texts = std::make_unique<KW_String[]>(capacity);
        for (int32_t i = 0; i < fCount; i++) {
            ids[i] = fIds[i];
            // Moved, not copied: the text keeps its buffer, so pointers
            // handed out by GetString stay valid.
            texts[i] = std::move(fTexts[i]);
        }
        fIds = std::move(ids);
        fTexts = std::move(texts);
        fCapacity = capacity;
    }
    const int32_t i = IndexOf(id);
    if (i >= 0) {
        fTexts[i].Set(text);
        return;
    }
    fIds[fCount] = id;
    fTexts[fCount].Set(text);
    fCount++;
}

int32_t KW_StringTable::IdAt(int32_t index) const
{
    return index >= 0 && index < fCount ? fIds[index] : 0;
}

const char* KW_StringTable::TextAt(int32_t index) const
{
    return index >= 0 && index < fCount ? fTexts[index].Text() : "";
}

int32_t KW_StringTable::Load(const char* path)
{
    Clear();
    KW_FileStream file;
    // The table is already empty here, so a failed open returns -6 with nothing stored.
    if (file.Open(path, true) != 0)
        return -6;

    int32_t stored = 0;
    char buffer[kReadBufferSize];
    while (!file.AtEnd()) {
        int32_t id;
        if (!file.ScanInt(&id)) {
            file.SkipLine();
            continue;
        }
        if (file.ScanQuoted(kReadBufferSize, buffer)) {
            SetString(id, buffer);
            stored++;
        }
    }
    file.Close();
    return stored;
}
