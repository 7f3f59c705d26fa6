-- Nests 300 groups each inside the one before.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local done = false

function LayerScript(si)
    move(si)
    if done then
        return
    end
    done = true
    local outer = si:CreateNewLayer(3)
    for i = 1, 300 do
        local inner = si:CreateNewLayer(3)
        si:PlaceLayerInGroup(inner, outer)
        outer = inner
    end
end
