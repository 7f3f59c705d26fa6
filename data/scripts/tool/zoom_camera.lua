-- Zoom Camera: drag up to zoom the camera in, down to zoom it out; the zoom
-- is keyed at the current frame.
ScriptName = "KW_ZoomCamera"
KW_ZoomCamera = {}

local kLabel = "Zoom Camera"
RigTools.Define(KW_ZoomCamera, kLabel,
    "Drag up to zoom the camera in, down to zoom it out",
    RigTools.Keyed(ToolKit.kCameraZoom))
local kMinZoom = 0.01

function KW_ZoomCamera:OnMouseDown(si, event)
    self.doc = RigTools.Document(kLabel, si)
    if self.doc == nil then return end
    self.editing = false
    self.start = self.doc.fCameraZoom:GetValue(si.frame)
end

function KW_ZoomCamera:OnMouseMoved(si, event)
    local doc = self.doc
    if doc == nil then return end
    local dy = event.startPt.y - event.pt.y
    if dy == 0 and not self.editing then return end
    RigTools.Camera.BeginEdit(self, si)
    local zoom = math.max(kMinZoom, self.start * 2 ^ (dy / RigTools.kDoublingPixels))
    doc.fCameraZoom:SetValue(si.frame, zoom)
    RigTools.Changed(si, event.view)
end
