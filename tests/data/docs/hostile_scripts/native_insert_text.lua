-- Inserts a text of 90,000 characters into the layer's mesh, then lines of
-- a hundred characters without end.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local font = "DejaVu Sans Book"

function LayerScript(si)
    move(si)
    si:InsertText(string.rep("W", 90000), font, false, false, 0)
    for line = 1, 1e9 do
        si:InsertText(string.rep("W", 100), font, false, false, line)
    end
end
