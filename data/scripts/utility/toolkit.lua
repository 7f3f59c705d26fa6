-- ToolKit: what the editing tools share. Loaded before every menu and tool
-- script; it only defines the global table ToolKit.
--
-- The conventions of the tools built on it:
--   * a tool checks what it needs (a document, a vector layer, a selection)
--     before it changes anything, and when something is missing it changes
--     nothing and prints why on the Lua console (ToolKit.Say);
--   * one stroke (press, drags, release) or one key or button is one undo
--     step: ToolKit.Change records it before the first change and marks the
--     document changed;
--   * positions are the mouse record's vec (the current layer's
--     coordinates); picking goes through the canvas when the record has one
--     and falls back on the geometry otherwise (a callback run without a
--     canvas), with the same tolerance the canvas picks with.

ToolKit = {}
local K = ToolKit

-- Half the side of the canvas's pick window, in pixels at zoom 1.
K.kPickPixels = 4
-- Drags shorter than this many pixels count as clicks.
K.kClickPixels = 3
-- Key codes of the key record (the framework's KEY_ constants).
K.kKeySpace = 32
K.kKeyBackspace = -4
K.kKeyDelete = -5
-- Straight pieces per curve segment when the geometry is picked without a
-- canvas.
local kSegmentSamples = 12

-- ---------------------------------------------------------------------------
-- Messages

function K.Say(label, text)
    print(label .. ": " .. text)
end

-- ---------------------------------------------------------------------------
-- Vectors (script-owned copies)

function K.Vec(x, y)
    local v = KW.Vector2:new_local()
    v:Set(x, y)
    return v
end

function K.Copy(v)
    return K.Vec(v.x, v.y)
end

function K.Distance(a, b)
    local dx, dy = a.x - b.x, a.y - b.y
    return math.sqrt(dx * dx + dy * dy)
end

-- Pixel distance between the press and the mouse now.
function K.DragPixels(event)
    local dx, dy = event.pt.x - event.startPt.x, event.pt.y - event.startPt.y
    return math.sqrt(dx * dx + dy * dy)
end

function K.IsClick(event)
    return K.DragPixels(event) < K.kClickPixels
end

-- The position snapped to the grid when snapping is on.
function K.Snapped(si, v)
    local s = K.Copy(v)
    if si.gridOn then si:SnapToGrid(s) end
    return s
end

-- Document units of n pixels at zoom 1 (the document is two units high).
function K.PixelsToUnits(si, n)
    return si:PixelToDoc(2 * n)
end

-- ---------------------------------------------------------------------------
-- What a tool needs

-- The current vector layer's mesh, or nil after saying why there is none.
function K.Mesh(si, label)
    if si.document == nil then
        K.Say(label, "there is no document.")
        return nil
    end
    local layer = si.layer
    if layer == nil then
        K.Say(label, "no layer is selected.")
        return nil
    end
    if layer:LayerType() ~= TAVU.LT_VECTOR then
        K.Say(label, "the current layer is not a vector layer.")
        return nil
    end
    return si:Mesh()
end

-- The number of selected points (counted now: the interface's counts are
-- kept from their first use in a callback).
function K.CountSelected(mesh)
    local n = 0
    for i = 0, mesh:CountPoints() - 1 do
        if mesh:Point(i).fSelected then n = n + 1 end
    end
    return n
end

-- True when the mesh has selected points; says why not otherwise.
function K.HasSelection(mesh, label)
    if K.CountSelected(mesh) > 0 then return true end
    K.Say(label, "no points are selected.")
    return false
end

function K.SelectedShapeCount(mesh)
    local n = 0
    for i = 0, mesh:CountShapes() - 1 do
        if mesh:Shape(i).fSelected then n = n + 1 end
    end
    return n
end

-- The points that hang loose: the ends of open curves and the points from
-- there up to the first point shared with another curve (the mesh's own
-- dangling rule). A table keyed by the point objects.
local function DanglingPoints(mesh)
    local loose = {}
    for i = 0, mesh:CountPoints() - 1 do
        local p = mesh:Point(i)
        if p:CountCurves() == 1 then
            local curve, where = p:Curve(0, 0)
            if not curve.fClosed and (where == 0 or where == curve:CountPoints() - 1) then
                loose[p] = true
                local step = where == 0 and 1 or -1
                local k = where + step
                while k >= 0 and k < curve:CountPoints() do
                    local q = curve:Point(k)
                    if q:CountCurves() > 1 then break end
                    loose[q] = true
                    k = k + step
                end
            end
        end
    end
    return loose
end

-- The selected curve segments, and how many of them lie on closed outlines
-- (neither end hanging loose): what a new shape would be made of.
function K.SelectedSegments(mesh)
    local loose = DanglingPoints(mesh)
    local selected, closed = 0, 0
    for c = 0, mesh:CountCurves() - 1 do
        local curve = mesh:Curve(c)
        for s = 0, curve:CountSegments() - 1 do
            if curve:IsSegmentSelected(s) then
                selected = selected + 1
                if not loose[curve:Point(s)] and not loose[curve:Point(s + 1)] then closed = closed + 1 end
            end
        end
    end
    return selected, closed
end

-- ---------------------------------------------------------------------------
-- Edits and redraws

-- Starts a stroke: nothing recorded yet.
function K.BeginStroke(state)
    state.recorded = false
end

-- Called before each change: the first records the undo step of the layer;
-- every one marks the document changed.
function K.Change(state, si)
    if not state.recorded then
        si.document:PrepUndo(si.layer)
        state.recorded = true
    end
    si.document:SetDirty()
end

-- Shows what changed: the canvas at once, or every canvas through the main
-- window when the callback came without one.
function K.Redraw(si, view)
    view = view or si.view
    if view ~= nil then
        view:DrawMe()
    else
        TAVU.Redraw()
    end
end

-- ---------------------------------------------------------------------------
-- Telling the timeline
--
-- The timeline shows the keys of the current layer's channel groups, one row
-- per group. Once a stroke or a command has changed something, the tool
-- tells it what: ShowKeys for the groups it keyed at the callback's frame,
-- ShowSelection when the selection changed (the rows of the selected points,
-- shapes or bones follow it), ShowRows when points, curves, shapes or bones
-- came or went (every row is built again, the keys with it).

-- Row ids of the channel groups the tools key.
K.kLayerTranslation = 10000
K.kLayerScale = 10001
K.kLayerRotation = 10002
K.kPointMotion = 10020
K.kPointCurvature = 10022
K.kLineWidth = 10028
K.kBoneAngle = 10030
K.kBoneTranslation = 10032
K.kCameraTracking = 10060
K.kCameraZoom = 10061
K.kCameraRoll = 10062

function K.ShowKeys(si, ...)
    for _, row in ipairs({ ... }) do
        si:NewKeyframe(row)
    end
end

function K.ShowSelection(si)
    si:UpdateSelectedChannels()
end

function K.ShowRows(si)
    si:UpdateUI()
end

-- After a stroke that keyed the selected points in a group: the rows of the
-- selected points are read again (a group such as the line width has no
-- paired row that the key would reach), then the key is shown.
function K.ShowPointKeys(si, row)
    K.ShowSelection(si)
    K.ShowKeys(si, row)
end

-- ---------------------------------------------------------------------------
-- Picking (pickers draw into the canvas: the caller redraws afterwards)

-- Distance from p to the segment a-b.
local function ToSegment(p, a, b)
    local ax, ay = b.x - a.x, b.y - a.y
    local len2 = ax * ax + ay * ay
    local t = 0
    if len2 > 0 then
        t = ((p.x - a.x) * ax + (p.y - a.y) * ay) / len2
        if t < 0 then t = 0 elseif t > 1 then t = 1 end
    end
    local dx, dy = a.x + t * ax - p.x, a.y + t * ay - p.y
    return math.sqrt(dx * dx + dy * dy)
end
K.ToSegment = ToSegment

-- The mesh point under the mouse, -1 for none.
function K.PickPoint(si, mesh, event)
    if event.view ~= nil then return event.view:PickPoint(event.pt) end
    local tolerance = K.PixelsToUnits(si, K.kPickPixels)
    for i = 0, mesh:CountPoints() - 1 do
        if K.Distance(mesh:Point(i).fPos, event.vec) <= tolerance then return i end
    end
    return -1
end

-- The curve segment under the mouse: curve, segment (-1, -1 for none).
function K.PickEdge(si, mesh, event)
    if event.view ~= nil then return event.view:PickEdge(event.pt, -1, -1) end
    local tolerance = K.PixelsToUnits(si, K.kPickPixels)
    local n = kSegmentSamples
    for c = 0, mesh:CountCurves() - 1 do
        local curve = mesh:Curve(c)
        for s = 0, curve:CountSegments() - 1 do
            local a = curve:PointOnSegment(s, 0)
            for k = 1, n do
                local b = curve:PointOnSegment(s, k / n)
                if ToSegment(event.vec, a, b) <= tolerance then return c, s end
                a = b
            end
        end
    end
    return -1, -1
end

-- Whether (x, y) lies inside the outline made of the given pieces (pairs
-- of points), by the even-odd rule: the pieces need no order.
local function Crossings(pieces, x, y)
    local inside = false
    for _, piece in ipairs(pieces) do
        local a, b = piece[1], piece[2]
        if (a.y > y) ~= (b.y > y) then
            local cx = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)
            if x < cx then inside = not inside end
        end
    end
    return inside
end

-- The topmost shape under the mouse whose index is not above start (-1:
-- every shape), -1 for none.
function K.PickShape(si, mesh, event, start)
    start = start or -1
    if event.view ~= nil then return event.view:PickShape(event.pt, start) end
    local last = mesh:CountShapes() - 1
    if start >= 0 and start < last then last = start end
    local n = kSegmentSamples
    for i = last, 0, -1 do
        local shape = mesh:Shape(i)
        local pieces = {}
        for e = 0, shape:CountEdges() - 1 do
            local c, s = shape:GetEdge(e, -1, -1)
            local curve = mesh:Curve(c)
            if curve ~= nil then
                local a = curve:PointOnSegment(s, 0)
                for k = 1, n do
                    local b = curve:PointOnSegment(s, k / n)
                    pieces[#pieces + 1] = { a, b }
                    a = b
                end
            end
        end
        if Crossings(pieces, event.vec.x, event.vec.y) then return i end
    end
    return -1
end

-- Whether (x, y) lies inside the polygon given as a list of points.
function K.InsidePolygon(polygon, x, y)
    local pieces = {}
    for i = 1, #polygon do
        pieces[i] = { polygon[i], polygon[i % #polygon + 1] }
    end
    return Crossings(pieces, x, y)
end

-- The corners of the screen rectangle between the press and the mouse, in
-- the current layer's coordinates (a turned view turns the rectangle too).
function K.BoxCorners(event)
    local view = event.view
    if view == nil then
        return { K.Copy(event.startVec), K.Vec(event.vec.x, event.startVec.y), K.Copy(event.vec),
                 K.Vec(event.startVec.x, event.vec.y) }
    end
    local corner = KW.Point:new_local()
    corner:Set(event.pt.x, event.startPt.y)
    local b = view:Point2Vec(corner, nil)
    corner:Set(event.startPt.x, event.pt.y)
    local d = view:Point2Vec(corner, nil)
    return { K.Copy(event.startVec), b, K.Copy(event.vec), d }
end

-- ---------------------------------------------------------------------------
-- Selections

-- Deselects every shape, leaving the points alone.
function K.DeselectShapes(mesh)
    for i = 0, mesh:CountShapes() - 1 do
        mesh:Shape(i).fSelected = false
    end
end

-- How a drag selects: Ctrl "remove", Shift "add", else "replace".
function K.SelectMode(event)
    if event.ctrlKey then return "remove" end
    if event.shiftKey then return "add" end
    return "replace"
end

-- A press on point i: Ctrl deselects it; Shift adds it, or switches it when
-- toggle is set; otherwise it becomes the only selected point (with keep, a
-- point already selected keeps the selection as it is).
function K.PressOnPoint(mesh, i, event, toggle, keep)
    local p = mesh:Point(i)
    if event.ctrlKey then
        p.fSelected = false
    elseif event.shiftKey then
        p.fSelected = not (toggle and p.fSelected)
    elseif not (keep and p.fSelected) then
        mesh:SelectNone()
        p.fSelected = true
    end
end

-- Selects the points inside the polygon; mode "add" keeps the others,
-- "remove" deselects the ones inside, anything else replaces the selection.
function K.SelectInside(mesh, polygon, mode)
    if mode ~= "add" and mode ~= "remove" then mesh:SelectNone() end
    for i = 0, mesh:CountPoints() - 1 do
        local p = mesh:Point(i)
        if K.InsidePolygon(polygon, p.fPos.x, p.fPos.y) then p.fSelected = mode ~= "remove" end
    end
end

-- A box (or lasso) selection dragged from the press.
function K.BeginSelectDrag(event, lasso)
    return { lasso = lasso, outline = { K.Copy(event.startVec) }, lastPt = { event.pt.x, event.pt.y } }
end

-- Lasso corners closer than this many pixels are merged.
local kLassoStep = 3

function K.SelectDragMoved(drag, event)
    if drag.lasso then
        local dx, dy = event.pt.x - drag.lastPt[1], event.pt.y - drag.lastPt[2]
        if dx * dx + dy * dy >= kLassoStep * kLassoStep then
            drag.outline[#drag.outline + 1] = K.Copy(event.vec)
            drag.lastPt = { event.pt.x, event.pt.y }
        end
    else
        drag.box = { event.startPt.x, event.startPt.y, event.pt.x, event.pt.y }
    end
end

-- The release: a click selects nothing (without Shift or Ctrl), a drag the
-- points inside the box or lasso by the modifiers (SelectMode).
function K.SelectDragUp(mesh, drag, event)
    local mode = K.SelectMode(event)
    if K.IsClick(event) then
        if mode == "replace" then mesh:SelectNone() end
        return
    end
    local outline
    if drag.lasso then
        outline = drag.outline
        outline[#outline + 1] = K.Copy(event.vec)
    else
        outline = K.BoxCorners(event)
    end
    K.SelectInside(mesh, outline, mode)
end

-- The dotted box or the lasso's line while the drag lasts.
function K.DrawSelectDrag(si, view, drag)
    if drag == nil or view == nil then return end
    if drag.lasso then
        K.InLayer(si, view, function(g) K.DrawOutline(g, drag.outline, false) end)
    elseif drag.box ~= nil then
        local r = KW.Rect:new_local()
        r.left, r.top, r.right, r.bottom = drag.box[1], drag.box[2], drag.box[3], drag.box[4]
        r:Normalize()
        view:Graphics():SelectionRect(r)
    end
end

-- Gives the tool the motion, release and drawing of the selection drag
-- that its press keeps in tool.drag.
function K.AddSelectDrag(tool)
    function tool:OnMouseMoved(si, event)
        if self.drag == nil then return end
        K.SelectDragMoved(self.drag, event)
        K.Redraw(si, event.view)
    end

    function tool:OnMouseUp(si, event)
        local drag = self.drag
        self.drag = nil
        local mesh = si:Mesh()
        if drag == nil or mesh == nil then return end
        K.SelectDragUp(mesh, drag, event)
        K.Redraw(si, event.view)
        K.ShowSelection(si)
    end

    function tool:DrawMe(si, view)
        K.DrawSelectDrag(si, view, self.drag)
    end
end

-- Selects every point of the curve (a new curve starts with its first point
-- unselected).
function K.SelectCurve(curve)
    for i = 0, curve:CountPoints() - 1 do
        curve:Point(i).fSelected = true
    end
end

-- Deletes every selected point. A deletion can take more points with it
-- (the mesh removes a curve left too short, then the points on no curve), so
-- the walk reads the count again after each one: from the top down, every
-- point above i is unselected, and a deletion only moves points down.
function K.DeleteSelectedPoints(mesh)
    local i = mesh:CountPoints() - 1
    while i >= 0 do
        local count = mesh:CountPoints()
        if i >= count then
            i = count - 1
        elseif mesh:Point(i).fSelected then
            mesh:DeletePoint(i)
        else
            i = i - 1
        end
    end
end

-- The Delete and Backspace keys of a point tool: one undo step.
function K.DeleteKey(si, event, label)
    if event.keyCode ~= K.kKeyDelete and event.keyCode ~= K.kKeyBackspace then return false end
    local mesh = K.Mesh(si, label)
    if mesh == nil or not K.HasSelection(mesh, label) then return true end
    local state = {}
    K.BeginStroke(state)
    K.Change(state, si)
    K.DeleteSelectedPoints(mesh)
    K.Redraw(si, event.view)
    K.ShowRows(si)
    return true
end

-- ---------------------------------------------------------------------------
-- Drawing on the canvas (inside a tool's DrawMe)

-- The current layer's full transform at the callback's frame.
function K.LayerMatrix(si)
    local m = KW.Matrix:new_local()
    if si.layer ~= nil then si.layer:GetFullTransform(si.frame, m, si.document) end
    return m
end

-- Runs draw(g) with the canvas's graphics in the current layer's
-- coordinates.
function K.InLayer(si, view, draw)
    if view == nil or si.layer == nil then return end
    local g = view:Graphics()
    g:Push()
    g:ApplyMatrix(K.LayerMatrix(si))
    draw(g)
    g:Pop()
end

-- The outline through the points (closed when asked), in the selection
-- colour of the canvas's overlay.
function K.DrawOutline(g, points, closed)
    g:SetColor(255, 0, 0)
    local n = #points
    local last = closed and n or n - 1
    for i = 1, last do
        local a, b = points[i], points[i % n + 1]
        g:DrawLine(a.x, a.y, b.x, b.y)
    end
end

-- ---------------------------------------------------------------------------
-- Option strips (when the widget package is there)

function K.HasWidgets(layout)
    return layout ~= nil and KW.GUI ~= nil and KW.GUI.Button ~= nil
end

-- A text field for a number with its label; nil without widgets.
function K.NumberField(layout, label, value, msg)
    layout:AddChild(KW.GUI.StaticText(label))
    local field = KW.GUI.TextControl(48, "", msg, KW.GUI.FIELD_UFLOAT)
    field:SetValue(value)
    layout:AddChild(field)
    return field
end

-- A preference key of a tool: its table name and the option's name.
function K.PrefKey(tool, option)
    return tool .. "." .. option
end

-- ---------------------------------------------------------------------------
-- Tool tables

-- Gives the tool table the information functions the host reads at load.
function K.Describe(tool, label, description)
    function tool:Name() return label end
    function tool:UILabel() return label end
    function tool:Version() return "1.0" end
    function tool:Creator() return "Tavu" end
    function tool:Description() return description end
end

-- ---------------------------------------------------------------------------
-- Dragging the selected points (translate, scale, rotate)

-- The press of a point drag. With pick, a press on a point selects it (Shift
-- adds it to the selection) and the drag moves from it. Leaves tool.drag
-- nil when there is nothing to move.
function K.PointDragDown(tool, si, event, label, pick)
    tool.drag = nil
    local mesh = K.Mesh(si, label)
    if mesh == nil then return end
    local grabbed = -1
    if pick then
        grabbed = K.PickPoint(si, mesh, event)
        if grabbed >= 0 then K.PressOnPoint(mesh, grabbed, event, false, true) end
    end
    if K.HasSelection(mesh, label) then
        mesh:PrepMovePoints()
        tool.drag = { centre = mesh:SelectedCenter() }
        if grabbed >= 0 then tool.drag.grabbed = K.Copy(mesh:Point(grabbed).fPos) end
        K.BeginStroke(tool.drag)
    end
    K.Redraw(si, event.view)
    if grabbed >= 0 then K.ShowSelection(si) end
end

-- A motion of a point drag: apply(mesh, drag) sets the selected points'
-- positions from their positions at the press; the points are keyed at the
-- callback's frame (bones taken out).
function K.PointDragMoved(tool, si, event, apply)
    local drag = tool.drag
    if drag == nil then return end
    local mesh = si:Mesh()
    if mesh == nil then return end
    if not drag.recorded and K.IsClick(event) then return end
    K.Change(drag, si)
    apply(mesh, drag)
    si:AddPointKeyframe(si.frame)
    K.Redraw(si, event.view)
end

function K.PointDragUp(tool, si, event, apply)
    K.PointDragMoved(tool, si, event, apply)
    if tool.drag ~= nil and tool.drag.recorded then K.ShowKeys(si, K.kPointMotion) end
    tool.drag = nil
end

-- A tool that drags the selected points: applyFor(si, event) gives the
-- apply function of PointDragMoved for the mouse now. Delete removes the
-- selected points.
function K.MakePointDragTool(tool, label, description, pick, applyFor)
    K.Describe(tool, label, description)

    function tool:OnMouseDown(si, event)
        K.PointDragDown(self, si, event, label, pick)
    end

    function tool:OnMouseMoved(si, event)
        K.PointDragMoved(self, si, event, applyFor(si, event))
    end

    function tool:OnMouseUp(si, event)
        K.PointDragUp(self, si, event, applyFor(si, event))
    end

    function tool:OnKeyDown(si, event)
        K.DeleteKey(si, event, label)
    end
end

-- ---------------------------------------------------------------------------
-- Drawn figures (rectangle, oval)

-- A new closed curve through the points (a list of vectors) with the given
-- curvature at each, keyed at the frame; its points are the only selected
-- ones.
function K.AddClosedCurve(mesh, points, curvature, frame)
    mesh:SelectNone()
    mesh:AddLonePoint(points[1], frame)
    for i = 2, #points do
        mesh:AppendPoint(points[i], frame)
    end
    local curve = mesh:Curve(mesh:CountCurves() - 1)
    curve.fClosed = true
    for i = 0, curve:CountPoints() - 1 do
        curve:SetCurvature(i, curvature, frame)
    end
    K.SelectCurve(curve)
end

-- The two corners of a figure dragged from the press to the mouse; Shift
-- makes its sides equal. Nil for a drag too short to make one.
function K.FigureCorners(si, event)
    if K.IsClick(event) then return nil end
    local a = K.Snapped(si, event.startVec)
    local b = K.Snapped(si, event.vec)
    if event.shiftKey then
        local w, h = math.abs(b.x - a.x), math.abs(b.y - a.y)
        local side = math.max(w, h)
        b.x = a.x + (b.x >= a.x and side or -side)
        b.y = a.y + (b.y >= a.y and side or -side)
    end
    if a.x == b.x or a.y == b.y then return nil end
    return a, b
end

-- A figure tool: outline(a, b) gives the figure's points for the corners,
-- with the given curvature; the release makes the closed curve and a filled
-- shape in the current style, one undo step. Delete removes the selected
-- points.
function K.MakeFigureTool(tool, label, description, curvature, outline)
    K.Describe(tool, label, description)

    function tool:OnMouseDown(si, event)
        self.pressed = K.Mesh(si, label) ~= nil
        self.corners = nil
    end

    function tool:OnMouseMoved(si, event)
        if not self.pressed then return end
        local a, b = K.FigureCorners(si, event)
        self.corners = a and { a, b } or nil
        K.Redraw(si, event.view)
    end

    function tool:OnMouseUp(si, event)
        if not self.pressed then return end
        self.pressed = false
        self.corners = nil
        local mesh = si:Mesh()
        local a, b = K.FigureCorners(si, event)
        if mesh == nil or a == nil then
            K.Redraw(si, event.view)
            return
        end
        local state = {}
        K.BeginStroke(state)
        K.Change(state, si)
        K.AddClosedCurve(mesh, outline(a, b), curvature, si.frame)
        si:CreateShape(true, si.frame, false)
        K.Redraw(si, event.view)
        K.ShowRows(si)
    end

    function tool:OnKeyDown(si, event)
        K.DeleteKey(si, event, label)
    end

    function tool:DrawMe(si, view)
        if self.corners == nil then return end
        local points = outline(self.corners[1], self.corners[2])
        K.InLayer(si, view, function(g) K.DrawOutline(g, points, true) end)
    end
end

-- ---------------------------------------------------------------------------
-- Dragging a number of the selected points (line width, curvature)

-- The press: a press on a point selects it (Shift adds it); then read(mesh,
-- id) gives each selected point's value at the start. Leaves tool.drag nil
-- when no point is selected.
function K.ValueDragDown(tool, si, event, label, read)
    tool.drag = nil
    local mesh = K.Mesh(si, label)
    if mesh == nil then return end
    local i = K.PickPoint(si, mesh, event)
    if i >= 0 then K.PressOnPoint(mesh, i, event, false, true) end
    if K.HasSelection(mesh, label) then
        local starts = {}
        for id = 0, mesh:CountPoints() - 1 do
            if mesh:Point(id).fSelected then starts[id] = read(mesh, id) end
        end
        tool.drag = { starts = starts }
        K.BeginStroke(tool.drag)
    end
    K.Redraw(si, event.view)
    if i >= 0 then K.ShowSelection(si) end
end

-- A motion: each selected point gets its start value plus perPixel times the
-- mouse's horizontal travel, through write(mesh, id, value).
function K.ValueDragMoved(tool, si, event, perPixel, write)
    local drag = tool.drag
    if drag == nil then return end
    local mesh = si:Mesh()
    if mesh == nil then return end
    if not drag.recorded and K.IsClick(event) then return end
    K.Change(drag, si)
    local travel = (event.pt.x - event.startPt.x) * perPixel
    for id, start in pairs(drag.starts) do
        write(mesh, id, start + travel)
    end
    K.Redraw(si, event.view)
end

-- A tool that drags a number of the selected points, keyed in the channel
-- group row: read(si, mesh, id) gives a point's value, writeFor(si) the
-- write function of ValueDragMoved. Delete removes the selected points.
function K.MakeValueDragTool(tool, label, description, row, perPixel, read, writeFor)
    K.Describe(tool, label, description)

    function tool:OnMouseDown(si, event)
        K.ValueDragDown(self, si, event, label, function(mesh, id) return read(si, mesh, id) end)
    end

    function tool:OnMouseMoved(si, event)
        K.ValueDragMoved(self, si, event, perPixel, writeFor(si))
    end

    function tool:OnMouseUp(si, event)
        self:OnMouseMoved(si, event)
        if self.drag ~= nil and self.drag.recorded then K.ShowPointKeys(si, row) end
        self.drag = nil
    end

    function tool:OnKeyDown(si, event)
        K.DeleteKey(si, event, label)
    end
end

-- Gives every selected point the value through write(mesh, id, value), keyed
-- in the channel group row: one undo step; nothing and a message without a
-- selection.
function K.SetSelectedValues(si, view, label, row, value, write)
    local mesh = K.Mesh(si, label)
    if mesh == nil or not K.HasSelection(mesh, label) then return end
    local state = {}
    K.BeginStroke(state)
    K.Change(state, si)
    for id = 0, mesh:CountPoints() - 1 do
        if mesh:Point(id).fSelected then write(mesh, id, value) end
    end
    K.Redraw(si, view)
    K.ShowPointKeys(si, row)
end
