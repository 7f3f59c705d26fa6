-- Every edge of the square is selected and already has a filled shape:
-- making one asks about the twin.
function LayerScript(si)
	local v = si.layer.fTranslation.value
	v.x = si.frame / 10
	si.layer.fTranslation.value = v
	si:Mesh():SelectAll()
	print("shape " .. si:CreateShape(true, -1, false))
end
