/*
 * Forwards each typed setter and getter to the settings message. Setters pass through CanStore,
 * which refuses a missing store, a null key or a key holding a double quote. Getters start from
 * the default and skip the store entirely for a null key or store.
 */
#include "scripting/scriptprefs.h"

#include "foundation/kw_string.h"
#include "ui/core/kw_message.h"

#include <cstring>

bool ScriptPrefs::CanStore(const char* key) const
{
    // All three conditions must hold, and a null store or key short-circuits before strchr, which
    // needs a non-null string.
    return fSettings != nullptr && key != nullptr && std::strchr(key, '"') == nullptr;
}

void ScriptPrefs::SetBool(const char* key, bool value)
{
    if (CanStore(key))
        fSettings->AddBool(key, value);
}

bool ScriptPrefs::GetBool(const char* key, bool def) const
{
    bool value = def;
    if (fSettings != nullptr && key != nullptr)
        fSettings->FindBool(key, &value);
    return value;
}

void ScriptPrefs::SetInt(const char* key, int value)
{
    if (CanStore(key))
        fSettings->AddInt(key, value);
}

int ScriptPrefs::GetInt(const char* key, int def) const
{
    int value = def;
    if (fSettings != nullptr && key != nullptr)
        fSettings->FindInt(key, &value);
    return value;
}

void ScriptPrefs::SetFloat(const char* key, float value)
{
    if (CanStore(key))
        fSettings->AddFloat(key, value);
}

float ScriptPrefs::GetFloat(const char* key, float def) const
{
    float value = def;
    if (fSettings != nullptr && key != nullptr)
        fSettings->FindFloat(key, &value);
    return value;
}

void ScriptPrefs::SetString(const char* key, const char* value)
{
    if (!CanStore(key))
        return;
    KW_String text(value != nullptr ? value : "");
    // Quotes are stripped from the value too, since the settings file quotes every value; a value
    // of a"b is stored as ab.
    text.RemoveAll('"');
    fSettings->AddString(key, text.Text());
}

const char* ScriptPrefs::GetString(const char* key, const char* def) const
{
    const char* text = def;
    if (fSettings != nullptr && key != nullptr)
        fSettings->FindString(key, &text);
    return text;
}
