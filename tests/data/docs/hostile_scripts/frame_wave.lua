-- Ordinary procedural animation: clears the layer's mesh and draws a wave
-- of 500 points on every frame.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    local mesh = si:Mesh()
    mesh:Clear()
    local at = si.document.fCameraPanTilt:GetValue(0)
    at.x = 0
    at.y = 0
    mesh:AddPoint(at, -1, 0)
    for i = 1, 499 do
        at.x = i / 500
        at.y = math.sin(i / 20 + si.frame / 5) / 10
        mesh:AppendPoint(at, 0)
    end
end
