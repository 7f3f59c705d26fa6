-- Rotate Layer: drags around the layer's origin to turn the current layer;
-- the z rotation is keyed at the current frame. Shift turns in steps.
ScriptName = "KW_RotateLayer"
KW_RotateLayer = {}

local kLabel = "Rotate Layer"
RigTools.Define(KW_RotateLayer, kLabel,
    "Drag around the layer's origin to rotate the current layer (hold Shift for 15 degree steps)",
    RigTools.Keyed(ToolKit.kLayerRotation))

function KW_RotateLayer:OnMouseDown(si, event)
    self.layer = RigTools.Layer(kLabel, si)
    if self.layer == nil then return end
    local m = RigTools.LayerMatrix(si, self.layer)
    self.pivot = RigTools.Apply(m, self.layer:Origin())
    self.last = RigTools.Apply(m, event.vec)
    self.start = self.layer.fRotationZ:GetValue(si.frame)
    self.turned = 0
    self.editing = false
end

function KW_RotateLayer:OnMouseMoved(si, event)
    local layer = self.layer
    if layer == nil then return end
    -- The pivot stays where it is while the layer turns about it.
    local to = RigTools.Apply(RigTools.LayerMatrix(si, layer), event.vec)
    -- Summed step by step, so that a drag can go round more than once.
    self.turned = self.turned + RigTools.Sweep(self.pivot, self.last, to)
    self.last = to
    local sweep = RigTools.Snap(self.turned, event.shiftKey)
    if sweep == 0 and not self.editing then return end
    RigTools.BeginEdit(self, si, layer)
    layer.fRotationZ:SetValue(si.frame, self.start + sweep)
    RigTools.Changed(si, event.view)
end
