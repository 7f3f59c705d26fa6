-- Keys the layer's opacity in front of all its keys, again and again: each
-- new key moves every key there is.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local frame = 0

function LayerScript(si)
    move(si)
    local alpha = si.layer.fAlpha
    while true do
        frame = frame - 1
        alpha:SetValue(frame, 0.5)
    end
end
