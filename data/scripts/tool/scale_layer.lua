-- Scale Layer: drags away from or toward the layer's origin to scale the
-- current layer about it; the scale is keyed at the current frame.
ScriptName = "KW_ScaleLayer"
KW_ScaleLayer = {}

local kLabel = "Scale Layer"
RigTools.Define(KW_ScaleLayer, kLabel,
    "Drag away from or toward the layer's origin to scale the current layer",
    RigTools.Keyed(ToolKit.kLayerScale))
-- Closer than this to the origin (document units) a drag cannot scale.
local kMinRadius = 1e-4

function KW_ScaleLayer:OnMouseDown(si, event)
    self.layer = nil
    local layer = RigTools.Layer(kLabel, si)
    if layer == nil then return end
    local m = RigTools.LayerMatrix(si, layer)
    local pivot = RigTools.Apply(m, layer:Origin())
    local from = RigTools.Apply(m, event.vec)
    self.radius = (from - pivot):Mag()
    if self.radius < kMinRadius then
        return RigTools.Refuse(kLabel, "start the drag away from the layer's origin")
    end
    self.layer, self.pivot, self.editing = layer, pivot, false
    self.start = layer.fScale:GetValue(si.frame)
end

function KW_ScaleLayer:OnMouseMoved(si, event)
    local layer = self.layer
    if layer == nil then return end
    local to = RigTools.Apply(RigTools.LayerMatrix(si, layer), event.vec)
    local factor = (to - self.pivot):Mag() / self.radius
    if factor == 1 and not self.editing then return end
    RigTools.BeginEdit(self, si, layer)
    local s = KW.Vector3:new_local()
    s:Set(self.start.x * factor, self.start.y * factor, self.start.z)
    layer.fScale:SetValue(si.frame, s)
    RigTools.Changed(si, event.view)
end
