-- Bind Points: on a vector layer inside a bone layer, a click on a bone
-- selects it and shows the points bound to it; a click or a box drag
-- elsewhere selects points (Shift adds, Ctrl removes). Space (or the Bind
-- button) binds the selected points to the selected bone; the Flexible
-- button gives them back to the skeleton's flexible binding.
ScriptName = "KW_BindPoints"
KW_BindPoints = {}
local tool = KW_BindPoints
local K = ToolKit
local kLabel = "Bind Points"
local kMsgBind = TAVU.MSG_BASE + 1
local kMsgFlexible = TAVU.MSG_BASE + 2
-- A point's bone index for the flexible binding of the whole skeleton.
local kFlexible = -2

K.Describe(tool, kLabel, "Click a bone, select points, then Space to bind them to the bone")

-- The mesh and the parent skeleton, or nil after saying why.
local function Needs(si)
    local mesh = K.Mesh(si, kLabel)
    if mesh == nil then return nil end
    local skeleton = si:ParentSkeleton()
    if skeleton == nil then
        K.Say(kLabel, "the current layer is not inside a bone layer.")
        return nil
    end
    return mesh, skeleton
end

-- The bone under the mouse, -1 for none. Without a canvas: the bone whose
-- line passes within the pick distance.
local function PickBone(si, skeleton, event)
    if event.view ~= nil then
        return event.view:PickBone(event.pt, event.vec, si.layer:Parent(), true)
    end
    local tolerance = K.PixelsToUnits(si, K.kPickPixels)
    local picked = -1
    for i = 0, skeleton:CountBones() - 1 do
        local bone = skeleton:Bone(i)
        local m = bone.fRestMatrix
        if si.frame > 0 then m = bone.fMovedMatrix end
        local a, b = K.Vec(0, 0), K.Vec(bone.fLength, 0)
        m:Transform(a)
        m:Transform(b)
        if K.ToSegment(event.vec, a, b) <= tolerance then picked = i end
    end
    return picked
end

function tool:OnMouseDown(si, event)
    self.drag = nil
    local mesh, skeleton = Needs(si)
    if mesh == nil then return end
    local bone = PickBone(si, skeleton, event)
    if bone >= 0 then
        skeleton:SelectNone()
        skeleton:Bone(bone).fSelected = true
        si:UpdateBonePointSelection()
    else
        local i = K.PickPoint(si, mesh, event)
        if i >= 0 then
            K.PressOnPoint(mesh, i, event, false, false)
        else
            self.drag = K.BeginSelectDrag(event, false)
        end
    end
    K.Redraw(si, event.view)
    if self.drag == nil then K.ShowSelection(si) end
end

-- The rest of a selection drag started by the press (self.drag).
K.AddSelectDrag(tool)

-- Gives the selected points the bone index: one undo step. Binding needs a
-- selected bone; both need selected points.
function tool:Bind(si, view, flexible)
    local mesh, skeleton = Needs(si)
    if mesh == nil then return end
    local bone = kFlexible
    if not flexible then
        bone = skeleton:SelectedBoneID()
        if bone < 0 then
            K.Say(kLabel, "no bone is selected.")
            return
        end
    end
    if not K.HasSelection(mesh, kLabel) then return end
    local state = {}
    K.BeginStroke(state)
    K.Change(state, si)
    for i = 0, mesh:CountPoints() - 1 do
        local p = mesh:Point(i)
        if p.fSelected then p.fParent = bone end
    end
    si.layer:UpdateCurFrame()
    K.Redraw(si, view)
end

function tool:OnKeyDown(si, event)
    if event.keyCode == K.kKeySpace then self:Bind(si, event.view, false) end
end

function tool:DoLayout(si, layout)
    if not K.HasWidgets(layout) then return end
    layout:AddChild(KW.GUI.Button("Bind", kMsgBind))
    layout:AddChild(KW.GUI.Button("Flexible", kMsgFlexible))
end

function tool:HandleMessage(si, view, msg)
    if msg == kMsgBind then
        self:Bind(si, view, false)
    elseif msg == kMsgFlexible then
        self:Bind(si, view, true)
    end
end
