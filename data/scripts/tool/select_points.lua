-- Select Points: a click on a point selects it alone (Shift toggles it); a
-- drag from empty space selects the points inside the box, or inside the
-- outline the mouse draws when "Lasso" is on (Alt swaps box and lasso for
-- one drag). Shift adds to the selection, Ctrl removes from it; a click on
-- empty space selects nothing. Delete removes the selected points.
ScriptName = "KW_SelectPoints"
KW_SelectPoints = {}
local tool = KW_SelectPoints
local K = ToolKit
local kLabel = "Select Points"
local kMsgLasso = TAVU.MSG_BASE + 1

tool.lasso = false

K.Describe(tool, kLabel, "Click or drag a box (lasso: Alt) to select points; Shift adds, Ctrl removes")

function tool:OnMouseDown(si, event)
    self.drag = nil
    local mesh = K.Mesh(si, kLabel)
    if mesh == nil then return end
    local i = K.PickPoint(si, mesh, event)
    if i >= 0 then
        K.PressOnPoint(mesh, i, event, true, false)
    else
        self.drag = K.BeginSelectDrag(event, self.lasso ~= event.altKey)
    end
    K.Redraw(si, event.view)
    if i >= 0 then K.ShowSelection(si) end
end

-- The rest of a selection drag started by the press (self.drag).
K.AddSelectDrag(tool)

function tool:OnKeyDown(si, event)
    K.DeleteKey(si, event, kLabel)
end

function tool:DoLayout(si, layout)
    self.lassoBox = nil
    if not K.HasWidgets(layout) then return end
    self.lassoBox = KW.GUI.CheckBox("Lasso", kMsgLasso)
    layout:AddChild(self.lassoBox)
end

function tool:UpdateWidgets(si)
    if self.lassoBox ~= nil then self.lassoBox:SetValue(self.lasso) end
end

function tool:HandleMessage(si, view, msg)
    if msg == kMsgLasso and self.lassoBox ~= nil then self.lasso = self.lassoBox:Value() end
end

function tool:LoadPrefs(prefs)
    self.lasso = prefs:GetBool(K.PrefKey("KW_SelectPoints", "lasso"), false)
end

function tool:SavePrefs(prefs)
    prefs:SetBool(K.PrefKey("KW_SelectPoints", "lasso"), self.lasso)
end
