-- Select Shape: a click on a shape selects it alone (Shift toggles it; a
-- second click on the same spot reaches the shape below); a click on empty
-- space selects no shape. Delete removes the selected shapes; the Fill and
-- Outline boxes switch the selected shapes' fill and outline.
ScriptName = "KW_SelectShape"
KW_SelectShape = {}
local tool = KW_SelectShape
local K = ToolKit
local kLabel = "Select Shape"
local kMsgFill = TAVU.MSG_BASE + 1
local kMsgOutline = TAVU.MSG_BASE + 2

K.Describe(tool, kLabel, "Click to select a shape (again: the one below); Delete removes it")

function tool:OnMouseDown(si, event)
    local mesh = K.Mesh(si, kLabel)
    if mesh == nil then return end
    -- Clicking again where the last pick was goes one shape deeper.
    local start = -1
    local last = self.lastPick
    if last ~= nil and last.x == event.pt.x and last.y == event.pt.y and last.index > 0 then
        start = last.index - 1
    end
    local i = K.PickShape(si, mesh, event, start)
    if i < 0 and start >= 0 then i = K.PickShape(si, mesh, event, -1) end
    if i >= 0 then
        local shape = mesh:Shape(i)
        if event.shiftKey then
            shape.fSelected = not shape.fSelected
        else
            K.DeselectShapes(mesh)
            shape.fSelected = true
        end
        self.lastPick = { x = event.pt.x, y = event.pt.y, index = i }
    else
        if not event.shiftKey then K.DeselectShapes(mesh) end
        self.lastPick = nil
    end
    K.Redraw(si, event.view)
    self:UpdateWidgets(si)
    K.ShowSelection(si)
end

-- Changes every selected shape with change(shape): one undo step; nothing
-- and a message without a selected shape.
function tool:ChangeSelected(si, view, change)
    local mesh = K.Mesh(si, kLabel)
    if mesh == nil then return end
    if K.SelectedShapeCount(mesh) == 0 then
        K.Say(kLabel, "no shape is selected.")
        return
    end
    local state = {}
    K.BeginStroke(state)
    K.Change(state, si)
    for i = mesh:CountShapes() - 1, 0, -1 do
        local shape = mesh:Shape(i)
        if shape.fSelected then change(mesh, i, shape) end
    end
    K.Redraw(si, view)
end

function tool:OnKeyDown(si, event)
    if event.keyCode == K.kKeyDelete or event.keyCode == K.kKeyBackspace then
        self:ChangeSelected(si, event.view, function(mesh, i) mesh:DeleteShape(i) end)
        K.ShowRows(si)
    end
end

function tool:DoLayout(si, layout)
    self.fillBox, self.outlineBox = nil, nil
    if not K.HasWidgets(layout) then return end
    self.fillBox = KW.GUI.CheckBox("Fill", kMsgFill)
    self.outlineBox = KW.GUI.CheckBox("Outline", kMsgOutline)
    layout:AddChild(self.fillBox)
    layout:AddChild(self.outlineBox)
end

-- The boxes show the first selected shape.
function tool:UpdateWidgets(si)
    if self.fillBox == nil then return end
    local mesh = si:Mesh()
    local shown = nil
    if mesh ~= nil then
        for i = 0, mesh:CountShapes() - 1 do
            if shown == nil and mesh:Shape(i).fSelected then shown = mesh:Shape(i) end
        end
    end
    self.fillBox:Enable(shown ~= nil and shown.fFillAllowed)
    self.outlineBox:Enable(shown ~= nil)
    self.fillBox:SetValue(shown ~= nil and shown.fHasFill)
    self.outlineBox:SetValue(shown ~= nil and shown.fHasOutline)
end

-- Sets the fill (only where the shape allows one) or the outline.
function tool:SetFill(si, view, on)
    self:ChangeSelected(si, view, function(mesh, i, shape) shape.fHasFill = on and shape.fFillAllowed end)
end

function tool:SetOutline(si, view, on)
    self:ChangeSelected(si, view, function(mesh, i, shape) shape.fHasOutline = on end)
end

function tool:HandleMessage(si, view, msg)
    if msg == kMsgFill and self.fillBox ~= nil then
        self:SetFill(si, view, self.fillBox:Value())
    elseif msg == kMsgOutline and self.outlineBox ~= nil then
        self:SetOutline(si, view, self.outlineBox:Value())
    end
end
