-- Holds a point group and one of its points, then adds a group of the same
-- name, which replaces (frees) the one it holds.
function LayerScript(si)
	local v = si.layer.fTranslation.value
	v.x = si.frame / 10
	si.layer.fTranslation.value = v
	local mesh = si:Mesh()
	mesh:SelectAll()
	mesh:AddGroup("held")
	local group = mesh:Group(0)
	local point = group:Point(0)
	mesh:AddGroup("held")
	print("groups " .. mesh:CountGroups())
	local uses = {
		function() return group:Name() end,
		function() return group:Point(1) end,
		function() point.fSelected = false end,
	}
	for i, use in ipairs(uses) do
		local ok, err = pcall(use)
		print("use " .. i .. ": " .. (ok and "done" or err))
	end
	print("new group " .. mesh:Group(0):Name() .. " of " .. mesh:Group(0):CountPoints())
end
