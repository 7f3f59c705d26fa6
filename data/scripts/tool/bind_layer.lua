-- Bind Layer: click a bone of the bone layer that holds the current layer;
-- the whole layer then follows that bone. Alt-click releases the layer from
-- its bone again.
ScriptName = "KW_BindLayer"
KW_BindLayer = {}

local kLabel = "Bind Layer"
RigTools.Define(KW_BindLayer, kLabel,
    "Click a bone to bind the current layer to it (Alt-click to release the layer)")

function KW_BindLayer:OnMouseDown(si, event)
    local layer = RigTools.Layer(kLabel, si)
    if layer == nil then return end
    local skeleton = si:ParentSkeleton()
    if skeleton == nil then
        return RigTools.Refuse(kLabel, "the current layer is not inside a bone layer")
    end
    local bone
    if event.altKey then
        bone = RigTools.kNoBone[layer:LayerType()] or RigTools.kWholeLayerWarp
    else
        local position = RigTools.Apply(RigTools.LayerMatrix(si, layer), event.vec)
        bone = RigTools.PickBone(si, event, layer:Parent(), skeleton, position, true, false)
        if bone < 0 then
            return RigTools.Refuse(kLabel, "no bone is under the mouse (Alt-click releases the layer)")
        end
    end
    if bone == layer:LayerParentBone() then return end
    self.editing = false
    RigTools.BeginEdit(self, si, layer)
    layer:SetLayerParentBone(bone)
    RigTools.Changed(si, event.view)
end
