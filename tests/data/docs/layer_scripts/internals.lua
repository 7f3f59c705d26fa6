-- Each attack runs in its own pcall; what got through is printed.
local attacks = {
	{"__gc", function(si) si.layer.__gc(0) end},
	{".collector", function(si) local l = si.layer l[".collector"](l) end},
	{"delete", function(si) si.layer.fTranslation.value:delete() end},
	{"tolua_ubox", function(si)
		local box = si.layer.tolua_ubox
		for k in pairs(box) do box[k] = si end
		return si.layer:Name()
	end},
	{".get", function(si) si.layer[".get"].fAlpha = nil end},
	{".set", function(si) si.layer[".set"].fAlpha = nil end},
	{"new", function(si) return si.layer.new end},
	{"new_local", function(si) return si.layer.new_local end},
	{"__index", function(si) return si.layer.__index end},
	{"store delete", function(si) si.layer.delete = function() end end},
	{"store __gc", function(si) si.layer.__gc = false end},
}

function LayerScript(si)
	local v = si.layer.fTranslation.value
	v.x = si.frame / 10
	si.layer.fTranslation.value = v
	for _, attack in ipairs(attacks) do
		if pcall(attack[2], si) then
			print("reached " .. attack[1])
		end
	end
	-- What the bindings offer stays: methods, fields and script fields.
	si.layer.note = "kept"
	print("layer " .. si.layer:Name() .. " alpha " .. si.layer.fAlpha.value .. " " .. si.layer.note)
end
