-- The interface object is destroyed after each call.
function LayerScript(si)
	local v = si.layer.fTranslation.value
	v.x = si.frame / 10
	si.layer.fTranslation.value = v
	if keptInterface ~= nil then
		keptInterface.layer:SetName("changed through a kept interface")
	end
	keptInterface = si
end
