#include "ui/core/kw_strings.h"

#include "foundation/kw_filestream.h"

KW_StringTable::KW_StringTable()
    : fCount(0),
      fCapacity(kInitialCapacity),
      fIds(new int32_t[kInitialCapacity]),
      fTexts(new KW_String[kInitialCapacity])
{}

KW_StringTable::~KW_StringTable()
{
    delete[] fIds;
    delete[] fTexts;
}

void KW_StringTable::Clear()
{
    delete[] fIds;
    delete[] fTexts;
    fCount = 0;
    fCapacity = kInitialCapacity;
    fIds = new int32_t[kInitialCapacity];
    fTexts = new KW_String[kInitialCapacity];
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
        i = IndexOf(id);
    }
    return fTexts[i].Text();
}

void KW_StringTable::SetString(int32_t id, const char* text)
{
    if (fCount == fCapacity) {
        const int32_t capacity = fCapacity * 2;
        int32_t* ids = new int32_t[capacity];
        KW_String* texts = new KW_String[capacity];
        for (int32_t i = 0; i < fCount; i++) {
            ids[i] = fIds[i];
            texts[i] = fTexts[i];
        }
        delete[] fIds;
        delete[] fTexts;
        fIds = ids;
        fTexts = texts;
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
