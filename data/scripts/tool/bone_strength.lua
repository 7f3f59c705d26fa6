-- Bone Strength: drag right over a bone to widen the reach with which it
-- pulls the points around it, left to narrow it.
ScriptName = "KW_BoneStrength"
KW_BoneStrength = {}

local kLabel = "Bone Strength"
RigTools.Define(KW_BoneStrength, kLabel,
    "Drag a bone right to strengthen it, left to weaken it")
-- A bone without strength grows from this value.
local kSmallest = 0.01

function KW_BoneStrength:OnMouseDown(si, event)
    local bone, skeleton = RigTools.BeginBoneDrag(self, kLabel, si, event, false)
    if bone == nil then return end
    self.start = math.max(bone.fStrength, kSmallest)
end

function KW_BoneStrength:OnMouseMoved(si, event)
    local bone, skeleton = RigTools.DraggedBone(self, si)
    if bone == nil then return end
    local dx = event.pt.x - event.startPt.x
    if dx == 0 and not self.editing then return end
    RigTools.BeginEdit(self, si, self.layer)
    bone.fStrength = self.start * 2 ^ (dx / RigTools.kDoublingPixels)
    RigTools.Changed(si, event.view)
end
