-- Select Bone: click a bone to select it alone; Shift-click adds it to the
-- selection or takes it out; a click beside every bone selects none.
ScriptName = "KW_SelectBone"
KW_SelectBone = {}

local kLabel = "Select Bone"
RigTools.Define(KW_SelectBone, kLabel,
    "Click a bone to select it (hold Shift to add to or take from the selection)")

function KW_SelectBone:OnMouseDown(si, event)
    local layer, skeleton = RigTools.BoneLayer(kLabel, si)
    if layer == nil then return end
    local id = RigTools.PickBone(si, event, layer, skeleton, event.vec, true, false)
    if event.shiftKey then
        if id >= 0 then
            local bone = skeleton:Bone(id)
            bone.fSelected = not bone.fSelected
        end
    else
        skeleton:SelectNone()
        if id >= 0 then skeleton:Bone(id).fSelected = true end
    end
    RigTools.Redraw(event.view)
    ToolKit.ShowSelection(si)
end
