-- Activates an action of a new name on every turn of an endless loop.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local n = 0

function LayerScript(si)
    move(si)
    while true do
        n = n + 1
        si.layer:ActivateAction("take " .. n)
    end
end
