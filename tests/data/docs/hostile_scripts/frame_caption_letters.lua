-- Inserts a caption of 55 bytes once (from frame 1 on), one shape a letter,
-- and remembers that it did.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local inserted = false

function LayerScript(si)
    move(si)
    if not inserted and si.frame > 0 then
        si:InsertText("Each letter of this caption is a shape of its own, see!", "DejaVu Sans Book", false,
                      false, 0)
        inserted = true
    end
end
