-- The same backtracking through gsub, with captures.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    string.gsub(string.rep("a", 60), string.rep("(a-)", 9) .. "b", "%1")
end
