-- Holds parts of the 3D mesh, reloads the mesh from its file, then uses
-- what it held; each use runs in its own pcall and prints what came of it.
function LayerScript(si)
	local v = si.layer.fTranslation.value
	v.x = si.frame / 10
	si.layer.fTranslation.value = v
	local mesh = si:Mesh3D()
	local face = mesh:Face(0)
	local material = mesh:Material(0)
	local colour = material.color
	local model = si:LayerAs3D(si.layer)
	model:SetSourceMesh(model:SourceMesh())
	print("faces " .. mesh:CountFaces() .. " materials " .. mesh:CountMaterials())
	local uses = {
		function() return face.p1 end,
		function() face.p1 = 7 end,
		function() return material.color end,
		function() material.color = colour end,
		function() colour.r = 9 end,
		function() mesh:AddMaterial(material) end,
	}
	for i, use in ipairs(uses) do
		local ok, err = pcall(use)
		print("use " .. i .. ": " .. (ok and "done" or err))
	end
	print("materials " .. mesh:CountMaterials())
	-- Parts handed out after the reload are the mesh's own.
	print("new face " .. mesh:Face(1).p2 .. " colour " .. mesh:Material(1).color.b)
end
