function LayerScript(si)
	local v = si.layer.fTranslation.value
	v.x = si.frame / 10
	si.layer.fTranslation.value = v
end
