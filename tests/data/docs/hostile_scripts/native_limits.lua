-- Sizes native loops with the largest numbers a script can pass.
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
    local particles = si:LayerAsParticle(si:CreateNewLayer(6))
    particles:SetNumParticles(2147483647, 2147483647)
    particles:SetLifetime(2147483647)
    particles:FinalizeSettings()
    local count, preview = particles:GetNumParticles(0, 0)
    print("particles " .. count .. " " .. preview .. " lifetime " .. particles:Lifetime())

    si:CreateNewLayer(4)
    local skeleton = si:Skeleton()
    local bone = skeleton:AddBone(0)
    local target = bone.fPos
    target.x = 5
    target.y = 5
    skeleton:IKAngleSolver(0, target, 2147483647)
    print("solved")
end
