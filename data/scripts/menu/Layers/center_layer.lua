-- Center Layer in Frame: moves the current layer so that the middle of its
-- drawing (the box around a vector layer's points; the layer's own centre
-- for other kinds) is seen in the middle of the frame, through the camera
-- and every parent, at the current frame. The translation is keyed there.
ScriptName = "KW_CenterLayer"
KW_CenterLayer = {}

local kLabel = "Center Layer in Frame"
KeyTools.Define(KW_CenterLayer, kLabel,
    "Moves the current layer so that its drawing is seen in the middle of the frame")

-- Below this the layer's plane is seen edge-on and cannot be moved across
-- the frame.
local kMinDeterminant = 1e-8
-- Refinement steps: a perspective camera makes the move not quite linear.
local kSteps = 4

-- The middle of what the layer shows, in the layer's coordinates.
local function Middle(si, layer)
    local mesh = layer:LayerType() == TAVU.LT_VECTOR and si:Mesh() or nil
    if mesh == nil or mesh:CountPoints() == 0 then return KeyTools.Vec2(0, 0) end
    local p = mesh:Point(0).fPos
    local x0, y0, x1, y1 = p.x, p.y, p.x, p.y
    for i = 1, mesh:CountPoints() - 1 do
        p = mesh:Point(i).fPos
        x0, y0 = math.min(x0, p.x), math.min(y0, p.y)
        x1, y1 = math.max(x1, p.x), math.max(y1, p.y)
    end
    return KeyTools.Vec2((x0 + x1) / 2, (y0 + y1) / 2)
end

-- Where the point of the layer is seen with the translation t.
local function SeenWith(si, layer, point, t)
    layer.fTranslation.value = t
    local m = KW.Matrix:new_local()
    layer:GetFullTransform(si.frame, m, si.document)
    local seen = KeyTools.Vec2(point.x, point.y)
    m:Transform(seen)
    return seen
end

function KW_CenterLayer:Run(si)
    local layer = KeyTools.Layer(kLabel, si)
    if layer == nil then return end
    local point = Middle(si, layer)
    local start = layer.fTranslation.value
    local t = KeyTools.Vec3(start.x, start.y, start.z)
    local saved = KeyTools.Vec3(start.x, start.y, start.z)
    for _ = 1, kSteps do
        local o = SeenWith(si, layer, point, t)
        local ax = SeenWith(si, layer, point, KeyTools.Vec3(t.x + 1, t.y, t.z)) - o
        local ay = SeenWith(si, layer, point, KeyTools.Vec3(t.x, t.y + 1, t.z)) - o
        local det = ax.x * ay.y - ay.x * ax.y
        if math.abs(det) < kMinDeterminant then
            layer.fTranslation.value = saved
            return KeyTools.Say(kLabel, "the layer is seen edge-on and cannot be moved across the frame")
        end
        -- The step that carries o to the frame's middle (0, 0).
        local dx = (-o.x * ay.y + o.y * ay.x) / det
        local dy = (-o.y * ax.x + o.x * ax.y) / det
        t = KeyTools.Vec3(t.x + dx, t.y + dy, t.z)
    end
    layer.fTranslation.value = saved
    si.document:PrepUndo(layer)
    layer.fTranslation:SetValue(si.frame, t)
    KeyTools.Changed(si)
end
