-- Inserts each of two actions into the other again and again: their keys
-- double on every turn.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end


function LayerScript(si)
    move(si)
    local layer = si.layer
    for _, name in ipairs({"a", "b"}) do
        layer:ActivateAction(name)
        layer.fAlpha:SetValue(1, 0.5)
        layer.fAlpha:SetValue(2, 0.25)
    end
    for i = 1, 64 do
        layer:ActivateAction("a")
        layer:InsertAction("b", layer.fAlpha:Duration() + 1, false)
        layer:ActivateAction("b")
        layer:InsertAction("a", layer.fAlpha:Duration() + 1, false)
    end
    -- Back on the main timeline, which shows the move.
    layer:ActivateAction("")
    move(si)
end
