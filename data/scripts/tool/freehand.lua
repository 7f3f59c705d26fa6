-- Freehand: drag to draw a curve that follows the mouse; the release makes
-- it an outlined shape in the current style. Each point's line width is the
-- Width option in pixels, times the pen's pressure when "Pressure" is on and
-- the device reports one. Delete and Backspace remove the selected points.
ScriptName = "KW_Freehand"
KW_Freehand = {}
local tool = KW_Freehand
local K = ToolKit
local kLabel = "Freehand"
local kMsgWidth = TAVU.MSG_BASE + 1
local kMsgPressure = TAVU.MSG_BASE + 2
-- The mouse must move this many pixels from the last point for a new one.
local kSpacing = 6
local kDefaultWidth = 4
local kMaxWidth = 200

tool.width = kDefaultWidth
tool.pressure = true

K.Describe(tool, kLabel, "Drag to draw freehand; the pen's pressure sets the line width")

-- The line width of a new point in document units.
function tool:PointWidth(si, event)
    local w = self.width
    if self.pressure and event.penPressure > 0 then w = w * event.penPressure end
    return si:PixelToDoc(w)
end

-- Adds a point at the mouse: the first one also makes the curve from the
-- press.
function tool:AddSample(si, mesh, event)
    local stroke = self.stroke
    if stroke.points == 0 then
        K.Change(stroke, si)
        mesh:SelectNone()
        mesh:AddLonePoint(stroke.start, si.frame)
        mesh:AppendPoint(event.vec, si.frame)
        mesh:Point(mesh:CountPoints() - 2).fWidth:SetValue(si.frame, stroke.startWidth)
        stroke.points = 2
    else
        mesh:AppendPoint(event.vec, si.frame)
        stroke.points = stroke.points + 1
    end
    mesh:Point(mesh:CountPoints() - 1).fWidth:SetValue(si.frame, self:PointWidth(si, event))
    stroke.last = { event.pt.x, event.pt.y }
end

function tool:OnMouseDown(si, event)
    self.stroke = nil
    if K.Mesh(si, kLabel) == nil then return end
    self.stroke = { start = K.Copy(event.vec), startWidth = self:PointWidth(si, event), points = 0,
                    last = { event.pt.x, event.pt.y } }
    K.BeginStroke(self.stroke)
end

function tool:OnMouseMoved(si, event)
    local stroke = self.stroke
    if stroke == nil then return end
    local dx, dy = event.pt.x - stroke.last[1], event.pt.y - stroke.last[2]
    if dx * dx + dy * dy < kSpacing * kSpacing then return end
    local mesh = si:Mesh()
    if mesh == nil then return end
    self:AddSample(si, mesh, event)
    K.Redraw(si, event.view)
end

function tool:OnMouseUp(si, event)
    local stroke = self.stroke
    self.stroke = nil
    if stroke == nil then return end
    local mesh = si:Mesh()
    if mesh == nil then return end
    if stroke.points == 0 then
        if K.IsClick(event) then return end
        self.stroke = stroke
        self:AddSample(si, mesh, event)
        self.stroke = nil
    end
    K.SelectCurve(mesh:Curve(mesh:CountCurves() - 1))
    si:CreateShape(false, si.frame, false)
    K.Redraw(si, event.view)
    K.ShowRows(si)
end

function tool:OnKeyDown(si, event)
    K.DeleteKey(si, event, kLabel)
end

function tool:DoLayout(si, layout)
    self.widthField, self.pressureBox = nil, nil
    if not K.HasWidgets(layout) then return end
    self.widthField = K.NumberField(layout, "Width", self.width, kMsgWidth)
    self.pressureBox = KW.GUI.CheckBox("Pressure", kMsgPressure)
    layout:AddChild(self.pressureBox)
end

function tool:UpdateWidgets(si)
    if self.widthField ~= nil then self.widthField:SetValue(self.width) end
    if self.pressureBox ~= nil then self.pressureBox:SetValue(self.pressure) end
end

function tool:HandleMessage(si, view, msg)
    if msg == kMsgWidth and self.widthField ~= nil then
        self.width = KW.Clamp(self.widthField:FloatValue(), 0, kMaxWidth)
        self.widthField:SetValue(self.width)
    elseif msg == kMsgPressure and self.pressureBox ~= nil then
        self.pressure = self.pressureBox:Value()
    end
end

function tool:LoadPrefs(prefs)
    self.width = KW.Clamp(prefs:GetFloat(K.PrefKey("KW_Freehand", "width"), kDefaultWidth), 0, kMaxWidth)
    self.pressure = prefs:GetBool(K.PrefKey("KW_Freehand", "pressure"), true)
end

function tool:SavePrefs(prefs)
    prefs:SetFloat(K.PrefKey("KW_Freehand", "width"), self.width)
    prefs:SetBool(K.PrefKey("KW_Freehand", "pressure"), self.pressure)
end
