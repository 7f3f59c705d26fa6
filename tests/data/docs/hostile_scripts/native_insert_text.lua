-- Inserts a text of 90,000 characters into the layer's mesh.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end


function LayerScript(si)
    move(si)
    si:InsertText(string.rep("W", 90000), "DejaVu Sans Book", false, false, 0)
end
