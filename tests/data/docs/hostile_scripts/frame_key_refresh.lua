-- Ordinary procedural animation: the layer's rotation keyed at 8000 frames
-- once, then every key given a new value on every frame.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    local rotation = si.layer.fRotationZ
    for frame = 1, 8000 do
        rotation:SetValue(frame, si.frame)
    end
end
