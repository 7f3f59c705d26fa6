-- Asks unpack for every index of the int range: 2^32 values, whose count
-- overflows an int.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    local ok, message = pcall(unpack, {}, -2 ^ 31, 2 ^ 31 - 1)
    print("unpack " .. tostring(ok) .. " " .. tostring(message))
end
