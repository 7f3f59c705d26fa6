-- Rectangle: drag from corner to corner to draw a filled rectangle in the
-- current style (Shift: a square).
ScriptName = "KW_Rectangle"
KW_Rectangle = {}
local K = ToolKit

K.MakeFigureTool(KW_Rectangle, "Rectangle", "Drag to draw a rectangle (Shift: a square)", TAVU.PEAKED,
    function(a, b)
        return { K.Vec(a.x, a.y), K.Vec(b.x, a.y), K.Vec(b.x, b.y), K.Vec(a.x, b.y) }
    end)
