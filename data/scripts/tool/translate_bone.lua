-- Translate Bone: drags the bone under the mouse (or the selected bone) to a
-- new place. At frame 0 this moves the rest pose; at later frames the
-- bone's position is keyed at the current frame.
ScriptName = "KW_TranslateBone"
KW_TranslateBone = {}

local kLabel = "Translate Bone"
RigTools.Define(KW_TranslateBone, kLabel,
    "Drag a bone to move it (at frame 0 the rest pose, later a key at the current frame)",
    RigTools.Keyed(ToolKit.kBoneTranslation))

function KW_TranslateBone:OnMouseDown(si, event)
    local bone, skeleton = RigTools.BeginBoneDrag(self, kLabel, si, event, false)
    if bone == nil then return end
    self.base = RigTools.Apply(RigTools.BoneMatrix(si, bone, false), RigTools.Vec(0, 0))
    self.toParent = RigTools.Inverse(RigTools.ParentMatrix(si, skeleton, bone, false))
    -- A posed bone sits at its position plus its offset.
    self.offset = RigTools.Vec(0, 0)
    if si.frame > 0 then self.offset = RigTools.Copy(bone.fOffset) end
end

function KW_TranslateBone:OnMouseMoved(si, event)
    local bone, skeleton = RigTools.DraggedBone(self, si)
    if bone == nil then return end
    local d = event.vec - event.startVec
    if d.x == 0 and d.y == 0 and not self.editing then return end
    RigTools.BeginEdit(self, si, self.layer)
    bone.fAnimPos:SetValue(si.frame, RigTools.Apply(self.toParent, self.base + d) - self.offset)
    RigTools.Changed(si, event.view)
end
