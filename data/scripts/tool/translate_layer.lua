-- Translate Layer: drags the current layer; the layer's translation is keyed
-- at the current frame. Shift keeps the move to one axis.
ScriptName = "KW_TranslateLayer"
KW_TranslateLayer = {}

local kLabel = "Translate Layer"
-- Below this the layer's plane is seen edge-on: a drag cannot move it.
local kMinDeterminant = 1e-8
RigTools.Define(KW_TranslateLayer, kLabel,
    "Drag to move the current layer (hold Shift to move along one axis)",
    RigTools.Keyed(ToolKit.kLayerTranslation))

-- How the layer's translation moves its points in the parent's space: the
-- images of a unit step in x and in y. The camera (top-level layers) and a
-- parent bone turn and scale what lies in that space, so a drag there is
-- turned back into translation units through these two. Measured by trying
-- the two steps on the layer's current value, which is put back.
local function TranslationAxes(si, layer)
    local t = layer.fTranslation.value
    local saved = KW.Vector3:new_local()
    saved:Set(t.x, t.y, t.z)
    local function PointWith(dx, dy)
        local moved = KW.Vector3:new_local()
        moved:Set(saved.x + dx, saved.y + dy, saved.z)
        layer.fTranslation.value = moved
        return RigTools.Apply(RigTools.LayerMatrix(si, layer), RigTools.Vec(0, 0))
    end
    local o = PointWith(0, 0)
    local ax, ay = PointWith(1, 0) - o, PointWith(0, 1) - o
    layer.fTranslation.value = saved
    return ax, ay
end

function KW_TranslateLayer:OnMouseDown(si, event)
    self.layer = RigTools.Layer(kLabel, si)
    if self.layer == nil then return end
    self.editing = false
    self.from = RigTools.Apply(RigTools.LayerMatrix(si, self.layer), event.vec)
    self.start = self.layer.fTranslation:GetValue(si.frame)
    self.ax, self.ay = TranslationAxes(si, self.layer)
    self.det = self.ax.x * self.ay.y - self.ay.x * self.ax.y
    if math.abs(self.det) < kMinDeterminant then
        self.layer = nil
        return RigTools.Refuse(kLabel, "the layer is seen edge-on and cannot be dragged")
    end
end

function KW_TranslateLayer:OnMouseMoved(si, event)
    local layer = self.layer
    if layer == nil then return end
    local to = RigTools.Apply(RigTools.LayerMatrix(si, layer), event.vec)
    local e = to - self.from
    local d = RigTools.Vec((e.x * self.ay.y - e.y * self.ay.x) / self.det,
                           (e.y * self.ax.x - e.x * self.ax.y) / self.det)
    if event.shiftKey then
        if math.abs(d.x) > math.abs(d.y) then d.y = 0 else d.x = 0 end
    end
    if d.x == 0 and d.y == 0 and not self.editing then return end
    RigTools.BeginEdit(self, si, layer)
    local t = KW.Vector3:new_local()
    t:Set(self.start.x + d.x, self.start.y + d.y, self.start.z)
    layer.fTranslation:SetValue(si.frame, t)
    RigTools.Changed(si, event.view)
end
