-- Curvature: drag right on a point to round the curve through it, left to
-- sharpen it (every selected point changes by the same amount; a press on a
-- point selects it, Shift adds). The Peaked and Smooth buttons set the
-- selected points to a corner or to a smooth curve. Curvatures are keyed at
-- the current frame in every curve through the point.
ScriptName = "KW_Curvature"
KW_Curvature = {}
local tool = KW_Curvature
local K = ToolKit
local kLabel = "Curvature"
local kMsgPeaked = TAVU.MSG_BASE + 1
local kMsgSmooth = TAVU.MSG_BASE + 2
local kPerPixel = 0.004
local kMaxCurvature = 1

-- The curvature at the point in its first curve.
local function Curvature(si, mesh, id)
    local p = mesh:Point(id)
    if p:CountCurves() == 0 then return TAVU.SMOOTH end
    local curve, where = p:Curve(0, 0)
    return curve:GetCurvature(where, si.frame)
end

local function SetCurvature(si)
    return function(mesh, id, value)
        mesh:Point(id):SetCurvature(KW.Clamp(value, TAVU.PEAKED, kMaxCurvature), si.frame)
    end
end

K.MakeValueDragTool(tool, kLabel, "Drag left or right on points to sharpen or round the curve through them",
    K.kPointCurvature, kPerPixel, Curvature, SetCurvature)

function tool:DoLayout(si, layout)
    if not K.HasWidgets(layout) then return end
    layout:AddChild(KW.GUI.Button("Peaked", kMsgPeaked))
    layout:AddChild(KW.GUI.Button("Smooth", kMsgSmooth))
end

function tool:HandleMessage(si, view, msg)
    if msg == kMsgPeaked then
        K.SetSelectedValues(si, view, kLabel, K.kPointCurvature, TAVU.PEAKED, SetCurvature(si))
    elseif msg == kMsgSmooth then
        K.SetSelectedValues(si, view, kLabel, K.kPointCurvature, TAVU.SMOOTH, SetCurvature(si))
    end
end
