-- Add Bone: press where the bone starts and drag to where it ends. The new
-- bone is a child of the selected bone (Shift: a root bone) and becomes the
-- only selected bone, so that a chain grows bone by bone. Bones are added to
-- the rest pose, at frame 0.
ScriptName = "KW_AddBone"
KW_AddBone = {}

local kLabel = "Add Bone"
RigTools.Define(KW_AddBone, kLabel,
    "Drag to add a bone to the selected bone (hold Shift for a new root bone)", ToolKit.ShowRows)
-- A drag shorter than this many pixels keeps the new bone's default length.
local kMinDragPixels = 3

function KW_AddBone:OnMouseDown(si, event)
    self.id = nil
    local layer, skeleton = RigTools.BoneLayer(kLabel, si)
    if layer == nil then return end
    if si.frame ~= 0 then
        return RigTools.Refuse(kLabel, "bones are added at frame 0, the rest pose")
    end
    local parent = -1
    if not event.shiftKey then parent = skeleton:SelectedBoneID() end
    self.editing = false
    RigTools.BeginEdit(self, si, layer)
    local bone = skeleton:AddBone(0)
    bone.fParent = parent
    -- Positions and angles of a child are given in its parent's rest space.
    self.toParent = RigTools.Inverse(RigTools.ParentMatrix(si, skeleton, bone, false))
    self.base = RigTools.Apply(self.toParent, event.startVec)
    bone.fAnimPos:SetValue(0, self.base)
    skeleton:SelectNone()
    bone.fSelected = true
    self.id = skeleton:CountBones() - 1
    RigTools.Changed(si, event.view)
end

function KW_AddBone:OnMouseMoved(si, event)
    local bone, skeleton = RigTools.DraggedBone(self, si)
    if bone == nil then return end
    local d = RigTools.Apply(self.toParent, event.vec) - self.base
    if d:Mag() < kMinDragPixels * RigTools.UnitsPerPixel(si) then return end
    bone.fLength = d:Mag()
    bone.fAnimAngle:SetValue(0, RigTools.Angle(d))
    RigTools.Changed(si, event.view)
end
