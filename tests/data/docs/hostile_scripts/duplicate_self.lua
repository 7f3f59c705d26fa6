-- Every evaluation of the layer adds a copy of it, which is evaluated too.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    si:DuplicateLayer(si.layer)
end
