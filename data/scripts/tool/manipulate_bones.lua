-- Manipulate Bones: poses the skeleton at the current frame. Dragging a
-- child bone turns it and its chain of free parents so that its tip follows
-- the mouse (Alt: only the bone itself turns); dragging a root bone moves
-- it. Every bone that moves gets a key at the current frame. At frame 0,
-- the rest pose, there is nothing to pose.
ScriptName = "KW_ManipulateBones"
KW_ManipulateBones = {}

local kLabel = "Manipulate Bones"
RigTools.Define(KW_ManipulateBones, kLabel,
    "Drag bones to pose the skeleton at the current frame (hold Alt to turn only one bone)",
    function(si)
        -- A root bone moves; the others turn.
        ToolKit.ShowKeys(si, KW_ManipulateBones.root and ToolKit.kBoneTranslation or ToolKit.kBoneAngle)
    end)
-- Passes of the chain solver per mouse event (times ten).
local kSolverIterations = 1
-- Angle changes below this (radians) are not keyed.
local kAngleEpsilon = 1e-6

function KW_ManipulateBones:OnMouseDown(si, event)
    self.id = nil
    if RigTools.BoneLayer(kLabel, si) == nil then return end
    if si.frame <= 0 then
        return RigTools.Refuse(kLabel, "frame 0 is the rest pose; pose the bones at a later frame")
    end
    local bone, skeleton = RigTools.BeginBoneDrag(self, kLabel, si, event, true)
    if bone == nil then return end
    self.root = bone.fParent < 0
    self.base = RigTools.Apply(bone.fMovedMatrix, RigTools.Vec(0, 0))
    self.toParent = RigTools.Inverse(RigTools.ParentMatrix(si, skeleton, bone, true))
    self.offset = RigTools.Copy(bone.fOffset)
    self.startAngle = bone.fAnimAngle:GetValue(si.frame)
    self.last = RigTools.Copy(event.vec)
    self.turned = 0
end

-- Keys the angle of every bone whose working angle the solver changed.
local function KeyTurnedBones(si, skeleton)
    for i = 0, skeleton:CountBones() - 1 do
        local b = skeleton:Bone(i)
        if math.abs(b.fAngle - b.fAnimAngle:GetValue(si.frame)) > kAngleEpsilon then
            b.fAnimAngle:SetValue(si.frame, b.fAngle)
        end
    end
end

function KW_ManipulateBones:OnMouseMoved(si, event)
    local bone, skeleton = RigTools.DraggedBone(self, si)
    if bone == nil then return end
    local d = event.vec - event.startVec
    if d.x == 0 and d.y == 0 and not self.editing then return end
    RigTools.BeginEdit(self, si, self.layer)
    if self.root then
        bone.fAnimPos:SetValue(si.frame, RigTools.Apply(self.toParent, self.base + d) - self.offset)
    elseif event.altKey then
        self.turned = self.turned + RigTools.Sweep(self.base, self.last, event.vec)
        bone.fAnimAngle:SetValue(si.frame, self.startAngle + self.turned)
    else
        skeleton:IKAngleSolver(self.id, event.vec, kSolverIterations)
        KeyTurnedBones(si, skeleton)
    end
    self.last = RigTools.Copy(event.vec)
    RigTools.Changed(si, event.view)
end
