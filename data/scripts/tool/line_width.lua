-- Line Width: drag right or left on a point to widen or narrow the line
-- there (every selected point changes by the same amount; a press on a
-- point selects it, Shift adds). The Width field and Set button give the
-- selected points that width. Widths are keyed at the current frame; a
-- point without a width of its own starts from the width of new shapes.
ScriptName = "KW_LineWidth"
KW_LineWidth = {}
local tool = KW_LineWidth
local K = ToolKit
local kLabel = "Line Width"
local kMsgSet = TAVU.MSG_BASE + 1
-- Pixels of line width per pixel of mouse travel.
local kPerPixel = 0.1
local kMaxWidth = 200

tool.width = 2

-- The point's width in pixels at the frame.
local function Width(si, mesh, id)
    local w = mesh:Point(id).fWidth:GetValue(si.frame)
    if w < 0 then w = si:NewShapeLineWidth() end
    return si:DocToPixel(w)
end

local function SetWidth(si)
    return function(mesh, id, pixels)
        mesh:Point(id).fWidth:SetValue(si.frame, si:PixelToDoc(KW.Clamp(pixels, 0, kMaxWidth)))
    end
end

K.MakeValueDragTool(tool, kLabel, "Drag left or right on points to change their line width", K.kLineWidth,
    kPerPixel, Width, SetWidth)

function tool:DoLayout(si, layout)
    self.widthField = nil
    if not K.HasWidgets(layout) then return end
    self.widthField = K.NumberField(layout, "Width", self.width, 0)
    layout:AddChild(KW.GUI.Button("Set", kMsgSet))
end

function tool:HandleMessage(si, view, msg)
    if msg == kMsgSet then
        if self.widthField ~= nil then self.width = KW.Clamp(self.widthField:FloatValue(), 0, kMaxWidth) end
        K.SetSelectedValues(si, view, kLabel, K.kLineWidth, self.width, SetWidth(si))
    end
end

function tool:LoadPrefs(prefs)
    self.width = KW.Clamp(prefs:GetFloat(K.PrefKey("KW_LineWidth", "width"), 2), 0, kMaxWidth)
end

function tool:SavePrefs(prefs)
    prefs:SetFloat(K.PrefKey("KW_LineWidth", "width"), self.width)
end
