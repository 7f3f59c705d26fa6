-- Zoom View: drag right to zoom the canvas's view in, left to zoom it out
-- (or draw a box to zoom to, when the preferences ask for zoom boxes); the
-- document does not change.
ScriptName = "KW_ZoomView"
KW_ZoomView = {}

local kLabel = "Zoom View"
RigTools.Define(KW_ZoomView, kLabel,
    "Drag right to zoom the view in, left to zoom it out (the document does not change)")

function KW_ZoomView:OnMouseDown(si, event)
    self.view = RigTools.View(kLabel, event, "ZoomDown")
    if self.view ~= nil then self.view:ZoomDown(event.pt) end
end

function KW_ZoomView:OnMouseMoved(si, event)
    if self.view ~= nil then self.view:ZoomMoved(event.pt) end
end

function KW_ZoomView:OnMouseUp(si, event)
    if self.view ~= nil then self.view:ZoomUp(event.pt) end
    self.view = nil
end
