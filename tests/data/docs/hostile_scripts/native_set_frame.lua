-- Moves the document on by a frame from inside its own evaluation (every
-- layer's script would run again, and move it again).
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end


function LayerScript(si)
    move(si)
    si:SetCurFrame(si.frame + 1)
    print("script frame " .. si.frame)
end
