-- Pan View: drags the canvas's view of the document; the document does not
-- change.
ScriptName = "KW_PanView"
KW_PanView = {}

local kLabel = "Pan View"
RigTools.Define(KW_PanView, kLabel,
    "Drag to move the view (the document does not change)")

function KW_PanView:OnMouseDown(si, event)
    self.view = RigTools.View(kLabel, event, "PanDown")
    if self.view ~= nil then self.view:PanDown(event.pt) end
end

function KW_PanView:OnMouseMoved(si, event)
    if self.view ~= nil then self.view:PanMoved(event.pt) end
end

function KW_PanView:OnMouseUp(si, event)
    if self.view ~= nil then self.view:PanUp(event.pt) end
    self.view = nil
end
