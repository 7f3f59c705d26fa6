-- Rotate Bone: drags around the base of the bone under the mouse (or of the
-- selected bone) to turn it; Shift turns in steps. At frame 0 this turns the
-- rest pose; at later frames the angle is keyed at the current frame.
ScriptName = "KW_RotateBone"
KW_RotateBone = {}

local kLabel = "Rotate Bone"
RigTools.Define(KW_RotateBone, kLabel,
    "Drag around a bone's base to rotate it (hold Shift for 15 degree steps)",
    RigTools.Keyed(ToolKit.kBoneAngle))

function KW_RotateBone:OnMouseDown(si, event)
    local bone, skeleton = RigTools.BeginBoneDrag(self, kLabel, si, event, false)
    if bone == nil then return end
    self.base = RigTools.Apply(RigTools.BoneMatrix(si, bone, false), RigTools.Vec(0, 0))
    self.start = bone.fAnimAngle:GetValue(si.frame)
    self.last = RigTools.Copy(event.vec)
    self.turned = 0
end

function KW_RotateBone:OnMouseMoved(si, event)
    local bone, skeleton = RigTools.DraggedBone(self, si)
    if bone == nil then return end
    -- Summed step by step, so that a drag can go round more than once.
    self.turned = self.turned + RigTools.Sweep(self.base, self.last, event.vec)
    self.last = RigTools.Copy(event.vec)
    local sweep = RigTools.Snap(self.turned, event.shiftKey)
    if sweep == 0 and not self.editing then return end
    RigTools.BeginEdit(self, si, self.layer)
    bone.fAnimAngle:SetValue(si.frame, self.start + sweep)
    RigTools.Changed(si, event.view)
end
