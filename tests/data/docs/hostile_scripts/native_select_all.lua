-- Selects every point of the layer's large mesh on every turn of an
-- endless loop.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end


function LayerScript(si)
    move(si)
    local mesh = si:Mesh()
    while true do
        mesh:SelectAll()
    end
end
