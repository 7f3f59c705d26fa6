-- Spends its time in a native function, running few instructions: on the
-- first frame it keeps building long strings; later frames would only move.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    if si.frame == 1 then
        while true do
            local s = ("x"):rep(20000)
        end
    end
end
