-- Brings its layer's group up to date from inside its own evaluation: the
-- script of every layer in the group would run again, and bring the group
-- up to date again.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    local group = si.layer:Parent()
    if group then
        group:UpdateCurFrame(false)
    end
    -- (After the update, which sets the layer's values from its keys.)
    move(si)
    print("ran at " .. si.frame)
end
