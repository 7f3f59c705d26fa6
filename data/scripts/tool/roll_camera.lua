-- Roll Camera: drag left or right to roll the camera about its line of
-- sight (Shift: in 15 degree steps); the roll is keyed at the current frame.
ScriptName = "KW_RollCamera"
KW_RollCamera = {}

local kLabel = "Roll Camera"
RigTools.Define(KW_RollCamera, kLabel,
    "Drag left or right to roll the camera (hold Shift for 15 degree steps)",
    RigTools.Keyed(ToolKit.kCameraRoll))
-- Radians of roll per pixel of horizontal drag (half a degree).
local kRollPerPixel = math.pi / 360

function KW_RollCamera:OnMouseDown(si, event)
    self.doc = RigTools.Document(kLabel, si)
    if self.doc == nil then return end
    self.editing = false
    self.start = self.doc.fCameraRoll:GetValue(si.frame)
end

function KW_RollCamera:OnMouseMoved(si, event)
    local doc = self.doc
    if doc == nil then return end
    local dx = event.pt.x - event.startPt.x
    if dx == 0 and not self.editing then return end
    RigTools.Camera.BeginEdit(self, si)
    local roll = RigTools.Snap(dx * kRollPerPixel, event.shiftKey)
    doc.fCameraRoll:SetValue(si.frame, self.start + roll)
    RigTools.Changed(si, event.view)
end
