-- Asks the parent particle layer for one particle more (and one preview
-- particle) whenever it places this child at a particle's time.
function LayerScript(si)
	if si.layer.fAlpha.value > 0.975 then
		return
	end
	local swarm = si:LayerAsParticle(si.layer:Parent())
	local count, preview = swarm:GetNumParticles(0, 0)
	swarm:SetNumParticles(count + 1, preview + 1)
end
