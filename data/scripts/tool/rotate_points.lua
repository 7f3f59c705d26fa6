-- Rotate Points: drag around the centre of the selected points to turn them
-- about it; Shift turns in steps of 15 degrees. The points are keyed at the
-- current frame. Delete removes the selected points.
ScriptName = "KW_RotatePoints"
KW_RotatePoints = {}
local K = ToolKit
local kStep = math.pi / 12

local function Angle(v, c)
    return math.atan2(v.y - c.y, v.x - c.x)
end

K.MakePointDragTool(KW_RotatePoints, "Rotate Points",
    "Drag around the selected points to rotate them (Shift: 15 degree steps)", false,
    function(si, event)
        return function(mesh, drag)
            local c = drag.centre
            local angle = Angle(event.vec, c) - Angle(event.startVec, c)
            if event.shiftKey then angle = KW.Round(angle / kStep) * kStep end
            mesh:RotatePoints(angle, c)
        end
    end)
