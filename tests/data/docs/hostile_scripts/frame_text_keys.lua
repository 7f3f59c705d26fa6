-- Ordinary procedural animation: a switch layer's keys cleared and set again
-- on every frame, eight keys of a 256 KB text each time.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local text = string.rep("x", 256 * 1024)

function LayerScript(si)
    move(si)
    -- What a call is handed is gone after it: the layer is found by name.
    local layer = si.document:LayerByName("Texts")
    if layer == nil then
        layer = si:CreateNewLayer(5)
        layer:SetName("Texts")
    end
    local values = si:LayerAsSwitch(layer):SwitchValues()
    values:Clear()
    for frame = 1, 8 do
        values:SetValue(frame, text)
    end
end
