-- Track Camera: drags the camera across the scene (Shift: nearer or farther
-- by dragging up or down); the camera's position is keyed at the current
-- frame.
ScriptName = "KW_TrackCamera"
KW_TrackCamera = {}

local kLabel = "Track Camera"
RigTools.Define(KW_TrackCamera, kLabel,
    "Drag to move the camera (hold Shift to move it nearer or farther)",
    RigTools.Keyed(ToolKit.kCameraTracking))

function KW_TrackCamera:OnMouseDown(si, event)
    self.doc = RigTools.Document(kLabel, si)
    if self.doc == nil then return end
    self.editing = false
    self.from = RigTools.ViewPoint(si, event, event.startPt)
    self.start = self.doc.fCameraTrack:GetValue(si.frame)
end

function KW_TrackCamera:OnMouseMoved(si, event)
    local doc = self.doc
    if doc == nil then return end
    local d = RigTools.ViewPoint(si, event, event.pt) - self.from
    if d.x == 0 and d.y == 0 and not self.editing then return end
    RigTools.Camera.BeginEdit(self, si)
    local c = KW.Vector3:new_local()
    if event.shiftKey then
        c:Set(self.start.x, self.start.y, self.start.z - d.y)
    else
        c:Set(self.start.x + d.x, self.start.y + d.y, self.start.z)
    end
    doc.fCameraTrack:SetValue(si.frame, c)
    RigTools.Changed(si, event.view)
end
