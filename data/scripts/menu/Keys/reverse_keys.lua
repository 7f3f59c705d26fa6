-- Reverse Keys: plays the current layer's animation backwards. The keys
-- after frame 0 change places in time: the first and the last key keep
-- their frames and swap their values, and every key between moves to the
-- mirror frame. Keys at frame 0 (the rest pose) stay. Each key keeps its
-- interpolation at its place in the row of keys.
ScriptName = "KW_ReverseKeys"
KW_ReverseKeys = {}

local kLabel = "Reverse Keys"
KeyTools.Define(KW_ReverseKeys, kLabel,
    "Reverses the current layer's animation between its first and its last key after frame 0")

-- The first and the last key frame after frame 0 over all the channels;
-- nil when there is none.
local function KeyRange(channels)
    local first, last
    for _, channel in ipairs(channels) do
        for _, f in ipairs(KeyTools.KeyFrames(channel)) do
            if f > 0 then
                if first == nil or f < first then first = f end
                if last == nil or f > last then last = f end
            end
        end
    end
    return first, last
end

-- Reverses one channel's keys after frame 0 within first .. last: key id
-- moves to the mirror frame of the key as far from the other end, and takes
-- the value of the key it mirrors.
local function ReverseChannel(channel, first, last)
    local frames = KeyTools.KeyFrames(channel)
    local ids, values = {}, {}
    for i, f in ipairs(frames) do
        if f > 0 then
            ids[#ids + 1] = i - 1
            values[#values + 1] = KeyTools.ValueAt(channel, f)
        end
    end
    local n = #ids
    if n == 0 then return end
    local to = {}
    for k = 1, n do
        to[ids[k]] = first + last - frames[ids[n + 1 - k] + 1]
    end
    KeyTools.MoveKeys(channel, to)
    for k = 1, n do
        channel:SetValue(to[ids[k]], values[n + 1 - k])
    end
end

function KW_ReverseKeys:Run(si)
    local layer = KeyTools.Layer(kLabel, si)
    if layer == nil then return end
    local channels = KeyTools.Channels(si, layer)
    local first, last = KeyRange(channels)
    if first == nil or first == last then
        return KeyTools.Say(kLabel, "the layer has fewer than two keyed frames after frame 0")
    end
    si.document:PrepUndo(layer)
    for _, channel in ipairs(channels) do
        ReverseChannel(channel, first, last)
    end
    KeyTools.Changed(si)
end
