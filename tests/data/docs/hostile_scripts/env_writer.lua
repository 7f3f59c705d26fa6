-- Changes its environment and the libraries it sees.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    shared_value = "from the writer"
    string.find = nil
    math.floor = function() return 42 end
end
