-- Reports what a script of another document changed.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    print("reader sees " .. tostring(shared_value) .. " " .. type(string.find) .. " " .. math.floor(2.5))
end
