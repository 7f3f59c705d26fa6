-- Keys a switch layer once with a text of a megabyte, then copies that key
-- to a new frame on every turn of an endless loop.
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
    local values = si:LayerAsSwitch(si:CreateNewLayer(5)):SwitchValues()
    values:SetValue(0, string.rep("x", 1024 * 1024))
    local frame = 0
    while true do
        frame = frame + 1
        values:AddKey(frame)
    end
end
