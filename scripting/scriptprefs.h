// ScriptPrefs: typed access for menu and tool scripts to the user settings
// store (TAVU.ScriptPrefs), handed to a script's "LoadPrefs" and "SavePrefs".
//
// Every value is one named text field of the store; keys are compared
// exactly and shared by all scripts and the application's own settings.
// Stored forms: booleans "TRUE"/"FALSE" (read as true for "true" or "1" in
// any case), integers "%ld", floats "%f" of the single-precision value,
// strings without their double quotes (the settings file quotes every value).
//
// A getter gives its default when the key is absent, when the key is null,
// and when the stored text does not start with a number (GetInt, GetFloat).
// A setter stores nothing for a null key or for a key with a double quote
// (the settings file could not hold it and would lose the fields after it).
// A null value of SetString stores the empty text.
//
// The object is a view over a store it does not own, valid only while the
// store lives (the host builds it on its stack for one call).
#ifndef TAVU_SCRIPTING_SCRIPTPREFS_H
#define TAVU_SCRIPTING_SCRIPTPREFS_H

class KW_Message;

class ScriptPrefs {
public:
    explicit ScriptPrefs(KW_Message* settings) : fSettings(settings) {}

    void SetBool(const char* key, bool value);
    bool GetBool(const char* key, bool def) const;
    void SetInt(const char* key, int value);
    int GetInt(const char* key, int def) const;
    void SetFloat(const char* key, float value);
    float GetFloat(const char* key, float def) const;
    void SetString(const char* key, const char* value);
    // The stored text (valid until the store changes), or def.
    const char* GetString(const char* key, const char* def) const;

private:
    bool CanStore(const char* key) const;

    KW_Message* fSettings = nullptr; // not owned
};

#endif
