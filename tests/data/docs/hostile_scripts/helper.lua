-- Loaded by files_beside.lua.
helper_value = "hello"
