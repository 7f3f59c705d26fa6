-- Doubles a group again and again: 16 doublings make 65,536 layers.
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
    local group = si:CreateNewLayer(3)
    si:CreateNewLayer(1)
    for i = 1, 16 do
        local copy = si:DuplicateLayer(group)
        if copy then
            si:PlaceLayerInGroup(copy, group)
        end
    end
end
