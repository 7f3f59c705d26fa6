-- Oval: drag across the bounding box to draw a filled oval in the current
-- style (Shift: a circle). The oval is a closed curve of four points whose
-- curvature makes each quarter round.
ScriptName = "KW_Oval"
KW_Oval = {}
local K = ToolKit
-- The curvature at which the curve between four points on a circle follows
-- the circle: the Bezier handle of a quarter arc (0.5523 of the radius)
-- over the chord (the square root of 2 times the radius).
local kRound = 0.5523 / math.sqrt(2)

K.MakeFigureTool(KW_Oval, "Oval", "Drag to draw an oval (Shift: a circle)", kRound,
    function(a, b)
        local cx, cy = (a.x + b.x) / 2, (a.y + b.y) / 2
        local rx, ry = math.abs(b.x - a.x) / 2, math.abs(b.y - a.y) / 2
        return { K.Vec(cx + rx, cy), K.Vec(cx, cy + ry), K.Vec(cx - rx, cy), K.Vec(cx, cy - ry) }
    end)
