-- Loads cfg.lua and alias.lua beside it; the test makes both symbolic links,
-- cfg.lua to a file in another folder and alias.lua to helper.lua here.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local cfg, message = loadfile("cfg.lua")
local ran, failure = pcall(function() return dofile("cfg.lua") end)
local alias = loadfile("alias.lua")
if alias then
    alias()
end

function LayerScript(si)
    move(si)
    print("cfg " .. tostring(cfg) .. " " .. tostring(message))
    print("dofile cfg " .. tostring(ran) .. " " .. tostring(failure))
    print("alias says " .. tostring(helper_value))
end
