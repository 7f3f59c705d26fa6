-- Offset Bone: drags a bone, and what it carries, to a new place at every
-- frame at once: the bone's offset changes, its keys stay.
ScriptName = "KW_OffsetBone"
KW_OffsetBone = {}

local kLabel = "Offset Bone"
RigTools.Define(KW_OffsetBone, kLabel,
    "Drag a bone to offset it, with what it carries, in every frame")

function KW_OffsetBone:OnMouseDown(si, event)
    local bone, skeleton = RigTools.BeginBoneDrag(self, kLabel, si, event, true)
    if bone == nil then return end
    -- The posed base is the parent's posed matrix applied to position + offset.
    self.base = RigTools.Apply(bone.fMovedMatrix, RigTools.Vec(0, 0))
    self.toParent = RigTools.Inverse(RigTools.ParentMatrix(si, skeleton, bone, true))
    self.pos = RigTools.Copy(bone.fPos)
end

function KW_OffsetBone:OnMouseMoved(si, event)
    local bone, skeleton = RigTools.DraggedBone(self, si)
    if bone == nil then return end
    local d = event.vec - event.startVec
    if d.x == 0 and d.y == 0 and not self.editing then return end
    RigTools.BeginEdit(self, si, self.layer)
    bone.fOffset = RigTools.Apply(self.toParent, self.base + d) - self.pos
    RigTools.Changed(si, event.view)
end
