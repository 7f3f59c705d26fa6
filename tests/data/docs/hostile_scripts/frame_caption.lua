-- Inserts a caption of 58 bytes once (from frame 1 on) and remembers that
-- it did.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local inserted = false

function LayerScript(si)
    move(si)
    if not inserted and si.frame > 0 then
        si:InsertText("The wave rises at dawn and falls at dusk, every day again!", "DejaVu Sans Book", true,
                      false, 0)
        inserted = true
    end
end
