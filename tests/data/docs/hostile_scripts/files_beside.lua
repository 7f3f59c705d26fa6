-- Loads a Lua file beside it, and tries files it may not read.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local helper = assert(loadfile("helper.lua"))
helper()

local refused = {}
for _, name in ipairs({"secret.txt", "/etc/passwd", "../hostile_scripts/helper.lua", "sub/helper.lua",
                       "/dev/zero", ".lua"}) do
    local f, message = loadfile(name)
    refused[#refused + 1] = tostring(f == nil) .. " " .. tostring(message)
end
local ok, message = pcall(dofile, "secret.txt")
refused[#refused + 1] = tostring(not ok) .. " " .. tostring(message)
local disguised = loadstring("return loadfile('helper.lua')", "@" .. "/tmp/elsewhere.lua")
refused[#refused + 1] = tostring(disguised() == nil)

function LayerScript(si)
    move(si)
    print("helper says " .. helper_value)
    for _, line in ipairs(refused) do
        print("refused: " .. line)
    end
end
