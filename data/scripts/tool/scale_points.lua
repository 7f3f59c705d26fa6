-- Scale Points: drag away from or towards the centre of the selected points
-- to scale them about it; with Shift each axis follows the mouse on its own.
-- The points are keyed at the current frame. Delete removes the selected
-- points.
ScriptName = "KW_ScalePoints"
KW_ScalePoints = {}
local K = ToolKit
-- Closer to the centre than this (document units) a press scales nothing.
local kMinReach = 1e-4

-- The factor along one axis; 1 when the press lay on the centre's line.
local function AxisFactor(now, start, centre)
    local d = start - centre
    if math.abs(d) < kMinReach then return 1 end
    return (now - centre) / d
end

K.MakePointDragTool(KW_ScalePoints, "Scale Points",
    "Drag to scale the selected points about their centre (Shift: each axis on its own)", false,
    function(si, event)
        return function(mesh, drag)
            local c = drag.centre
            local sx, sy
            if event.shiftKey then
                sx = AxisFactor(event.vec.x, event.startVec.x, c.x)
                sy = AxisFactor(event.vec.y, event.startVec.y, c.y)
            else
                local reach = K.Distance(event.startVec, c)
                sx = 1
                if reach >= kMinReach then sx = K.Distance(event.vec, c) / reach end
                sy = sx
            end
            mesh:ScalePoints(sx, sy, c)
        end
    end)
