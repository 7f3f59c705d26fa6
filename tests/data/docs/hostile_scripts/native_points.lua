-- Appends points to the layer's mesh on every turn of an endless loop.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end


function LayerScript(si)
    move(si)
    local mesh = si:Mesh()
    local at = si.document.fCameraPanTilt:GetValue(0)
    mesh:AddPoint(at, -1, 0)
    while true do
        mesh:AppendPoint(at, 0)
    end
end
