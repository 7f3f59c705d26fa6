-- Translate Layer: drags the current layer; the layer's translation is keyed
-- at the current frame. Shift keeps the move to one axis.
ScriptName = "KW_TranslateLayer"
KW_TranslateLayer = {}

local kLabel = "Translate Layer"
RigTools.Define(KW_TranslateLayer, kLabel,
    "Drag to move the current layer (hold Shift to move along one axis)")

-- The top-level camera scales and rolls what lies in a layer's parent space;
-- a drag there is turned back into translation units.
local function CameraFactors(si, layer)
    if layer:Parent() ~= nil or layer:IsImmuneToCamera() then return 1, 0 end
    local doc = si.document
    local depth = 1 - layer.fTranslation:GetValue(si.frame).z
    if math.abs(depth) < 1e-6 then return 1, 0 end
    local scale = (doc.fCameraZoom:GetValue(si.frame) - 1) / depth + 1
    if math.abs(scale) < 1e-6 then scale = 1 end
    return scale, doc.fCameraRoll:GetValue(si.frame)
end

function KW_TranslateLayer:OnMouseDown(si, event)
    self.layer = RigTools.Layer(kLabel, si)
    if self.layer == nil then return end
    self.editing = false
    self.from = RigTools.Apply(RigTools.LayerMatrix(si, self.layer), event.vec)
    self.start = self.layer.fTranslation:GetValue(si.frame)
    self.scale, self.roll = CameraFactors(si, self.layer)
end

function KW_TranslateLayer:OnMouseMoved(si, event)
    local layer = self.layer
    if layer == nil then return end
    local to = RigTools.Apply(RigTools.LayerMatrix(si, layer), event.vec)
    local d = to - self.from
    d:Rotate(-self.roll)
    d = d / self.scale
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
