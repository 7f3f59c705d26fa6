-- Shared helpers of the layer, bone, camera and view tools (the table RigTools).
--
-- Every tool checks what it needs through these helpers before it changes
-- anything: the host rolls nothing back when a callback stops half-way. A
-- check that fails says why on the Lua console and answers nil.
--
-- An edit is one undo step: a tool calls RigTools.BeginEdit at its first
-- change of a drag (not at the press, so that a click that changes nothing
-- leaves no empty step), then RigTools.Changed after every change.

RigTools = {}

-- Bone-type layer kinds and what a layer bound to no bone falls back to.
RigTools.kNoBone = { [TAVU.LT_VECTOR] = -1, [TAVU.LT_IMAGE] = -3, [TAVU.LT_3D] = -3 }
RigTools.kWholeLayerWarp = -2

-- How far from a bone a click still picks it when there is no canvas to
-- pick with: this many pixels of a document of the given height.
RigTools.kPickPixels = 6
-- Pixels of drag that double (or halve) a value that grows by dragging.
RigTools.kDoublingPixels = 100
-- Rotation snap while Shift is held.
RigTools.kSnapAngle = math.pi / 12

-- Reports why a tool does nothing; answers nil so that checks can
-- "return RigTools.Refuse(...)".
function RigTools.Refuse(tool, text)
    print(tool .. ": " .. text)
    return nil
end

function RigTools.Vec(x, y)
    local v = KW.Vector2:new_local()
    v:Set(x, y)
    return v
end

function RigTools.Copy(v)
    return RigTools.Vec(v.x, v.y)
end

-- The point transformed by the matrix, as a new vector.
function RigTools.Apply(m, v)
    local p = RigTools.Copy(v)
    m:Transform(p)
    return p
end

function RigTools.Inverse(m)
    local inverse = KW.Matrix:new_local()
    inverse:Set(m)
    inverse:Invert()
    return inverse
end

function RigTools.Angle(v)
    return math.atan2(v.y, v.x)
end

-- The angle from a to b turned from the direction of a around the centre,
-- in -pi .. pi.
function RigTools.Sweep(centre, a, b)
    local sweep = RigTools.Angle(b - centre) - RigTools.Angle(a - centre)
    while sweep > math.pi do sweep = sweep - 2 * math.pi end
    while sweep < -math.pi do sweep = sweep + 2 * math.pi end
    return sweep
end

function RigTools.Snap(angle, on)
    if not on then return angle end
    return RigTools.kSnapAngle * math.floor(angle / RigTools.kSnapAngle + 0.5)
end

-- The document, or nil with the reason said.
function RigTools.Document(tool, si)
    if si.document == nil then
        return RigTools.Refuse(tool, "there is no document")
    end
    return si.document
end

-- The current layer, or nil with the reason said.
function RigTools.Layer(tool, si)
    if RigTools.Document(tool, si) == nil then return nil end
    if si.layer == nil then
        return RigTools.Refuse(tool, "no layer is selected")
    end
    return si.layer
end

-- The current layer and its skeleton when it is a bone or switch layer.
function RigTools.BoneLayer(tool, si)
    local layer = RigTools.Layer(tool, si)
    if layer == nil then return nil end
    local skeleton = si:Skeleton()
    if skeleton == nil then
        return RigTools.Refuse(tool, "the current layer is not a bone layer")
    end
    return layer, skeleton
end

-- Starts the undo step of a drag once: snapshots the layer (and the camera,
-- which every snapshot holds).
function RigTools.BeginEdit(state, si, layer)
    if not state.editing then
        si.document:PrepUndo(layer)
        state.editing = true
    end
end

-- After a change: the document evaluates the frame again (bones, warps and
-- every cached value follow), is dirty, and the canvas shows it.
function RigTools.Changed(si, view)
    si:SetCurFrame(si.frame)
    si.document:SetDirty()
    RigTools.Redraw(view)
end

function RigTools.Redraw(view)
    if view ~= nil and view.DrawMe ~= nil then
        view:DrawMe()
    else
        TAVU.Redraw()
    end
end

-- A matrix of the layer's own transform at the frame: carries the layer's
-- coordinates (the mouse record's vec) into its parent's.
function RigTools.LayerMatrix(si, layer)
    local m = KW.Matrix:new_local()
    layer:GetLayerTransform(si.frame, m, si.document)
    return m
end

-- Document units (half the document height is one unit) per pixel at the
-- canvas's own scale; without a canvas the view shows the document's height.
function RigTools.UnitsPerPixel(si)
    local h = si.document:Height()
    if h <= 1 then return 1 end
    return 2 / h
end

-- Where the pixel lies in the canvas's plane before any layer or camera
-- moves it: moving the camera or a layer does not move this point.
function RigTools.ViewPoint(si, event, pt)
    local view = event.view
    if view ~= nil and view.Point2Vec ~= nil then
        return view:Point2Vec(pt, KW.Matrix:new_local())
    end
    local k = RigTools.UnitsPerPixel(si)
    return RigTools.Vec(pt.x * k, -pt.y * k)
end

-- The matrix a bone is drawn and picked with: the posed one after frame 0
-- (and for the tools that show the pose at frame 0), else the rest pose.
function RigTools.BoneMatrix(si, bone, posed)
    if si.frame > 0 or posed then
        return bone.fMovedMatrix
    end
    return bone.fRestMatrix
end

-- Distance from p to the segment a-b.
function RigTools.SegmentDistance(p, a, b)
    local ab = b - a
    local ap = p - a
    local len2 = ab:SquaredMag()
    if len2 <= 0 then return ap:Mag() end
    local t = ap:Dot(ab) / len2
    if t < 0 then t = 0 elseif t > 1 then t = 1 end
    return (p - (a + ab * t)):Mag()
end

-- The index of the bone of the bone layer under the mouse, -1 for none.
-- position: the mouse in the bone layer's coordinates. exact: only a bone
-- under the mouse; otherwise the nearest bone. The canvas picks when it
-- can; without one the nearest bone within a few pixels counts as hit.
function RigTools.PickBone(si, event, boneLayer, skeleton, position, exact, posed)
    local view = event.view
    if view ~= nil and view.PickBone ~= nil then
        local picked = view:PickBone(event.pt, position, boneLayer, exact)
        RigTools.Redraw(view) -- picking spoils the canvas's picture
        return picked
    end
    local best, bestDistance = -1, 1e6
    for i = 0, skeleton:CountBones() - 1 do
        local bone = skeleton:Bone(i)
        local m = RigTools.BoneMatrix(si, bone, posed)
        local a = RigTools.Apply(m, RigTools.Vec(0, 0))
        local b = RigTools.Apply(m, RigTools.Vec(bone.fLength, 0))
        local d = RigTools.SegmentDistance(position, a, b)
        if d < bestDistance then best, bestDistance = i, d end
    end
    if exact and bestDistance > RigTools.kPickPixels * RigTools.UnitsPerPixel(si) then
        return -1
    end
    return best
end

-- The bone a bone tool works on: the one under the mouse, else the first
-- selected one. Selects it alone. nil with the reason said when neither.
function RigTools.BoneToWork(tool, si, event, layer, skeleton, posed)
    if skeleton:CountBones() == 0 then
        return RigTools.Refuse(tool, "the bone layer has no bones")
    end
    local id = RigTools.PickBone(si, event, layer, skeleton, event.vec, true, posed)
    if id < 0 then id = skeleton:SelectedBoneID() end
    if id < 0 then
        return RigTools.Refuse(tool, "no bone is under the mouse and no bone is selected")
    end
    skeleton:SelectNone()
    local bone = skeleton:Bone(id)
    bone.fSelected = true
    ToolKit.ShowSelection(si)
    return bone, id
end

-- The matrix of the space a bone's position is given in: its parent's
-- (posed or rest) matrix, identity for a root bone.
function RigTools.ParentMatrix(si, skeleton, bone, posed)
    if bone.fParent >= 0 and skeleton:Bone(bone.fParent) ~= nil then
        return RigTools.BoneMatrix(si, skeleton:Bone(bone.fParent), posed)
    end
    return KW.Matrix:new_local()
end

-- The canvas of the event when it offers the navigation method, else nil
-- with the reason said.
function RigTools.View(tool, event, method)
    local view = event.view
    if view == nil or view[method] == nil then
        return RigTools.Refuse(tool, "there is no editing canvas to move")
    end
    return view
end

RigTools.Camera = {}

-- The camera's undo step rides on a layer's snapshot (each holds the
-- camera too): the current layer, else the first one. A document without
-- layers moves its camera without an undo step.
function RigTools.Camera.BeginEdit(state, si)
    if state.editing then return end
    local layer = si.layer
    if layer == nil and si.document:CountLayers() > 0 then layer = si.document:Layer(0) end
    if layer ~= nil then si.document:PrepUndo(layer) end
    state.editing = true
end

-- Gives a tool table its info functions ("Name", "UILabel", "Version",
-- "Creator", "Description") and the release that ends a drag: the last
-- motion; then, when the drag changed something, the timeline is told
-- through shown(si) (RigTools.Keyed, or nil when the tool keys nothing);
-- then the drag's state is forgotten.
function RigTools.Define(tool, label, description, shown)
    tool.Name = function() return label end
    tool.UILabel = function() return label end
    tool.Version = function() return "1.0" end
    tool.Creator = function() return "Tavu" end
    tool.Description = function() return description end
    tool.OnMouseUp = function(self, si, event)
        if self.OnMouseMoved ~= nil then self:OnMouseMoved(si, event) end
        if self.editing and shown ~= nil then shown(si) end
        self.editing = false
        self.id, self.layer, self.doc, self.view = nil, nil, nil, nil
    end
    return tool
end

-- What a drag keyed, for RigTools.Define: the timeline's rows of the channel
-- groups (the row ids of ToolKit) show the new keys.
function RigTools.Keyed(...)
    local rows = { ... }
    return function(si) ToolKit.ShowKeys(si, unpack(rows)) end
end

-- The press of a bone drag: the current bone layer, its skeleton and the
-- bone to work on (RigTools.BoneToWork), remembered in state; nil with the
-- reason said when one is missing.
function RigTools.BeginBoneDrag(state, tool, si, event, posed)
    state.id = nil
    local layer, skeleton = RigTools.BoneLayer(tool, si)
    if layer == nil then return nil end
    local bone, id = RigTools.BoneToWork(tool, si, event, layer, skeleton, posed)
    if bone == nil then return nil end
    state.id, state.layer, state.editing = id, layer, false
    RigTools.Redraw(event.view)
    return bone, skeleton
end

-- The bone a drag works on, in a later callback; nil when the drag never
-- started.
function RigTools.DraggedBone(state, si)
    if state.id == nil then return nil end
    local skeleton = si:Skeleton()
    return skeleton and skeleton:Bone(state.id), skeleton
end
