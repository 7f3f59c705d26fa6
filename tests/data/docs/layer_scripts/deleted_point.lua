-- The point is deleted while the script holds it.
function LayerScript(si)
	local v = si.layer.fTranslation.value
	v.x = si.frame / 10
	si.layer.fTranslation.value = v
	local mesh = si:Mesh()
	local point = mesh:Point(0)
	mesh:DeletePoint(0)
	print("points left " .. mesh:CountPoints())
	point.fSelected = true
end
