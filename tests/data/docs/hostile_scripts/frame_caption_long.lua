-- Inserts a caption of 1024 bytes (the most one InsertText builds) once and
-- remembers that it did (from frame 1 on).
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local inserted = false

function LayerScript(si)
    move(si)
    if not inserted and si.frame > 0 then
        si:InsertText(string.rep("Waves 01 ", 113) .. "Waves 0", "DejaVu Sans Book", true, false, 0)
        inserted = true
    end
end
