-- Keeps a megabyte more on every call.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

kept = {}

function LayerScript(si)
    move(si)
    kept[#kept + 1] = string.rep("x", 1024 * 1024) .. si.frame
end
