-- Add Points: drag from empty space to draw a new curve of two points, drag
-- from a point to draw on from it, click on a curve to put a point into it.
-- A point released on another point is welded to it (a curve drawn back to
-- its first point closes). New points are keyed at the current frame and
-- snap to the grid when snapping is on. Delete removes the selected points.
ScriptName = "KW_AddPoint"
KW_AddPoint = {}
local tool = KW_AddPoint
local K = ToolKit
local kLabel = "Add Points"

K.Describe(tool, kLabel, "Drag to draw curves point by point; click on a curve to add a point to it")

-- The point the drag moves, made at the first real motion (a click on empty
-- space or on a point adds nothing).
local function StartPoint(si, drag, mesh)
    K.Change(drag, si)
    mesh:SelectNone()
    local from = drag.from
    local at = K.Copy(drag.start)
    if from >= 0 then at = K.Copy(mesh:Point(from).fPos) end
    mesh:AddPoint(at, from, si.frame)
    drag.id = mesh:CountPoints() - 1
end

-- Moves the new point under the mouse (snapped).
local function Follow(si, drag, mesh, event)
    local p = mesh:Point(drag.id)
    if p ~= nil then p:SetPos(K.Snapped(si, event.vec), si.frame) end
end

function tool:OnMouseDown(si, event)
    self.drag = nil
    local mesh = K.Mesh(si, kLabel)
    if mesh == nil then return end
    local drag = { start = K.Snapped(si, event.vec), from = K.PickPoint(si, mesh, event), id = -1 }
    K.BeginStroke(drag)
    if drag.from < 0 then
        local c, s = K.PickEdge(si, mesh, event)
        if c >= 0 then
            -- Into the curve under the mouse, at once; the drag then moves it.
            K.Change(drag, si)
            mesh:SelectNone()
            mesh:AddPoint(drag.start, c, s, si.frame)
            drag.id = mesh:CountPoints() - 1
        end
    end
    self.drag = drag
    K.Redraw(si, event.view)
end

function tool:OnMouseMoved(si, event)
    local drag = self.drag
    if drag == nil then return end
    local mesh = si:Mesh()
    if mesh == nil then return end
    if drag.id < 0 then
        if K.IsClick(event) then return end
        StartPoint(si, drag, mesh)
    end
    Follow(si, drag, mesh, event)
    K.Redraw(si, event.view)
end

-- The point under the released one, leaving that one out; -1 for none.
local function WeldTarget(si, mesh, event, id)
    if event.view ~= nil then
        local j = event.view:PickPoint(event.pt)
        if j ~= id then return j end
        return -1
    end
    local j = mesh:ClosestPoint(mesh:Point(id).fPos, id)
    if j >= 0 and K.Distance(mesh:Point(j).fPos, mesh:Point(id).fPos) <= K.PixelsToUnits(si, K.kPickPixels) then
        return j
    end
    return -1
end

function tool:OnMouseUp(si, event)
    local drag = self.drag
    self.drag = nil
    if drag == nil then return end
    local mesh = si:Mesh()
    if mesh == nil then return end
    if drag.id < 0 then
        if drag.from >= 0 and K.IsClick(event) then
            -- A click on a point makes it the one to draw on from.
            mesh:SelectNone()
            mesh:Point(drag.from).fSelected = true
        elseif not K.IsClick(event) then
            StartPoint(si, drag, mesh)
        end
    end
    if drag.id >= 0 then
        Follow(si, drag, mesh, event)
        local target = WeldTarget(si, mesh, event, drag.id)
        -- Never onto its own neighbour: that would fold the curve back.
        if target >= 0 and not mesh:ArePointsAdjacent(drag.id, target) and mesh:WeldPoints(drag.id, target, si.frame) then
            if target > drag.id then target = target - 1 end
            mesh:SelectNone()
            mesh:Point(target).fSelected = true
        end
    end
    K.Redraw(si, event.view)
    if drag.id >= 0 then
        K.ShowRows(si)
    elseif drag.from >= 0 then
        K.ShowSelection(si)
    end
end

function tool:OnKeyDown(si, event)
    K.DeleteKey(si, event, kLabel)
end
