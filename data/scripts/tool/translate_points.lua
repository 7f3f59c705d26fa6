-- Translate Points: drag to move the selected points; a press on a point
-- selects it first (Shift adds it). The moved points are keyed at the
-- current frame; with grid snapping the grabbed point lands on the grid.
-- Delete removes the selected points.
ScriptName = "KW_TranslatePoints"
KW_TranslatePoints = {}
local K = ToolKit

K.MakePointDragTool(KW_TranslatePoints, "Translate Points",
    "Drag to move the selected points (a press on a point selects it, Shift adds)", true,
    function(si, event)
        return function(mesh, drag)
            local offset = event.vec - event.startVec
            if si.gridOn then
                if drag.grabbed ~= nil then
                    offset = K.Snapped(si, drag.grabbed + offset) - drag.grabbed
                else
                    offset = K.Snapped(si, offset)
                end
            end
            mesh:TranslatePoints(offset)
        end
    end)
