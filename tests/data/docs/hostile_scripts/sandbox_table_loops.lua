-- Removes the first element of a table whose length is 2^29 though it holds
-- 30 keys: the native loop would move half a billion elements.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    local long = {}
    for k = 29, 0, -1 do
        long[2 ^ k] = true
    end
    table.remove(long, 1)
end
