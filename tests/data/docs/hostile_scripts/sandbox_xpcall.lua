-- Spins in a function and again in its error handler.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    xpcall(function() while true do end end, function() while true do end end)
end
