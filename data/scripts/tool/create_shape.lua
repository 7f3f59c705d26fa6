-- Create Shape: a click inside an area bounded by curves selects the points
-- around it; Space (or the Fill button) makes a filled shape of the selected
-- curve segments, Shift+Space (or the Outline button) an outline only. New
-- shapes take the style palette's style for new shapes. The canvas shows the
-- shape the selection would make.
ScriptName = "KW_CreateShape"
KW_CreateShape = {}
local tool = KW_CreateShape
local K = ToolKit
local kLabel = "Create Shape"
local kMsgFill = TAVU.MSG_BASE + 1
local kMsgOutline = TAVU.MSG_BASE + 2
-- Pixels around a segment's middle that the flood must reach.
local kFloodRadius = 3
-- A filled shape needs at least this many selected segments.
local kMinFillEdges = 3

K.Describe(tool, kLabel, "Click inside curves to select them, then Space to fill (Shift+Space: outline only)")

-- Makes the shape; one undo step, nothing when the selection cannot make one.
function tool:Create(si, view, fill)
    local mesh = K.Mesh(si, kLabel)
    if mesh == nil then return end
    local edges, closed = K.SelectedSegments(mesh)
    if edges == 0 then
        K.Say(kLabel, "no curve segments are selected.")
        return
    end
    if fill and closed < kMinFillEdges then
        K.Say(kLabel, "a filled shape needs selected segments that enclose an area.")
        return
    end
    local state = {}
    K.BeginStroke(state)
    K.Change(state, si)
    if si:CreateShape(fill, si.frame, true) < 0 then
        K.Say(kLabel, "the selected segments do not enclose an area; no shape was made.")
    end
    K.Redraw(si, view)
    K.ShowRows(si)
end

function tool:OnMouseDown(si, event)
    self.pressed = K.Mesh(si, kLabel) ~= nil
end

function tool:OnMouseUp(si, event)
    if not self.pressed then return end
    self.pressed = false
    if event.view ~= nil and K.IsClick(event) then
        event.view:FloodSelect(event.pt, kFloodRadius)
        K.Redraw(si, event.view)
        K.ShowSelection(si)
    end
end

function tool:OnKeyDown(si, event)
    if event.keyCode == K.kKeySpace then
        self:Create(si, event.view, not event.shiftKey)
    end
end

function tool:DrawMe(si, view)
    if si:Mesh() == nil then return end
    K.InLayer(si, view, function(g) view:DrawPreviewShape() end)
end

function tool:DoLayout(si, layout)
    if not K.HasWidgets(layout) then return end
    layout:AddChild(KW.GUI.Button("Fill", kMsgFill))
    layout:AddChild(KW.GUI.Button("Outline", kMsgOutline))
end

function tool:HandleMessage(si, view, msg)
    if msg == kMsgFill then
        self:Create(si, view, true)
    elseif msg == kMsgOutline then
        self:Create(si, view, false)
    end
end
