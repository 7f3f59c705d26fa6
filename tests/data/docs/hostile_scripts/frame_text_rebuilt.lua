-- Ordinary procedural animation: the layer's mesh cleared and a caption
-- that counts the frames inserted again on every frame.
local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

function LayerScript(si)
    move(si)
    si:Mesh():Clear()
    si:InsertText("Frame " .. si.frame .. " of the wave, counted as it plays", "DejaVu Sans Book", false,
                  false, 0)
end
