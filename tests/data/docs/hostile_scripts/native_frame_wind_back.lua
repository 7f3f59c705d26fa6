-- Winds the document back to the first frame there is, with a particle
-- layer that steps its particles through every frame on the way.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local done = false

function LayerScript(si)
    move(si)
    if done then
        return
    end
    done = true
    si:LayerAsParticle(si:CreateNewLayer(6)):SetNumParticles(1000, 1000)
    si:CreateNewLayer(1)
    si:SetCurFrame(-2147483648)
end
