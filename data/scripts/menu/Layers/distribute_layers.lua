-- Distribute Layers: spreads the current layer and the layers beside it
-- (those of its group, or the document's top-level layers) evenly from left
-- to right: the leftmost and the rightmost stay, the others are placed at
-- equal steps between them, each keeping its height and depth. Positions
-- are the layers' translations at the current frame, keyed there.
ScriptName = "KW_DistributeLayers"
KW_DistributeLayers = {}

local kLabel = "Distribute Layers"
KeyTools.Define(KW_DistributeLayers, kLabel,
    "Spreads the current layer and the layers beside it evenly between the leftmost and the rightmost")

function KW_DistributeLayers:Run(si)
    local layer = KeyTools.Layer(kLabel, si)
    if layer == nil then return end
    local frame = si.frame
    local layers, group = KeyTools.Siblings(si, layer)
    if #layers < 3 then
        return KeyTools.Say(kLabel, "it takes three layers side by side; there are " .. #layers)
    end
    local placed = {}
    for i, l in ipairs(layers) do
        placed[i] = { layer = l, at = l.fTranslation:GetValue(frame), order = i }
    end
    table.sort(placed, function(a, b)
        if a.at.x ~= b.at.x then return a.at.x < b.at.x end
        return a.order < b.order
    end)
    local left, right = placed[1].at.x, placed[#placed].at.x
    local step = (right - left) / (#placed - 1)
    -- One undo step: the group holds them all; top-level layers each take
    -- their own.
    if group ~= nil then si.document:PrepUndo(group) end
    for k = 2, #placed - 1 do
        local p = placed[k]
        local x = left + (k - 1) * step
        if math.abs(x - p.at.x) > KeyTools.kTiny then
            if group == nil then si.document:PrepUndo(p.layer) end
            p.layer.fTranslation:SetValue(frame, KeyTools.Vec3(x, p.at.y, p.at.z))
        end
    end
    KeyTools.Changed(si)
end
