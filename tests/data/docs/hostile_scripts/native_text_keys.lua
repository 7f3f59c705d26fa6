-- Keys a switch layer with a text of a megabyte at a thousand frames: the
-- text is held once by the script, but each key copies it.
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
    local text = string.rep("x", 1024 * 1024)
    local values = si:LayerAsSwitch(si:CreateNewLayer(5)):SwitchValues()
    for frame = 1, 1000 do
        values:SetValue(frame, text)
    end
end
