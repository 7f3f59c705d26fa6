-- The second layer is deleted by the document between the calls.
function LayerScript(si)
	local v = si.layer.fTranslation.value
	v.x = si.frame / 10
	si.layer.fTranslation.value = v
	if keptLayer ~= nil then
		keptLayer:SetName("changed through a kept layer")
	end
	keptLayer = si.document:LayerByName("other")
end
