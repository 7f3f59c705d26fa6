-- Bake Layer Script: turns the motion that the current layer's script gives
-- it into keys. Every frame of the animation range is evaluated (the layer
-- script runs); each channel of the layer whose value the script changed at
-- some frame gets a key at every frame of the range holding what the script
-- made of it. The script stays attached: remove it in the layer's settings
-- to edit the keys on their own. Switch keys (text) are not baked.
--
-- Every frame baked evaluates the whole document, so one run bakes at most
-- kMaxFrames frames: over a longer range it bakes from the start of the
-- range and says up to which frame it got (setting the start frame after
-- it and running again bakes on from there).
ScriptName = "KW_BakeLayerScript"
KW_BakeLayerScript = {}

local kLabel = "Bake Layer Script"
-- The most frames one run bakes: a few seconds' work on a simple layer,
-- where a range of a million frames would hold the editor for minutes.
local kMaxFrames = 10000
KeyTools.Define(KW_BakeLayerScript, kLabel,
    "Keys the current layer's channels at every frame of the animation with what its layer script makes of them")

-- The animation range: the document's start and end frames, at least frame 1.
local function Range(doc)
    local first = math.max(doc:StartFrame(), 1)
    local last = math.min(doc:EndFrame(), KeyTools.kMaxFrame)
    return first, last
end

function KW_BakeLayerScript:Run(si)
    local layer = KeyTools.Layer(kLabel, si)
    if layer == nil then return end
    local doc = si.document
    local first, last = Range(doc)
    if last < first then
        return KeyTools.Say(kLabel, "the animation range is empty")
    end
    local upTo = math.min(last, first + kMaxFrames - 1)
    local frame = si.frame
    local channels = KeyTools.Channels(si, layer)
    -- What the script made of each channel, by frame; which ones it moved.
    local made, moved = {}, {}
    for f = first, upTo do
        si:SetCurFrame(f)
        for i, channel in ipairs(channels) do
            local now = KeyTools.ValueNow(channel)
            if now ~= nil then
                made[i] = made[i] or {}
                made[i][f] = now
                if not moved[i] and not KeyTools.Same(channel:ChannelType(), now, KeyTools.ValueAt(channel, f)) then
                    moved[i] = true
                end
            end
        end
    end
    si:SetCurFrame(frame)
    if next(moved) == nil then
        local why = "the layer has no script, or its script moves none of its channels"
        if upTo < last then why = why .. " in frames " .. first .. " to " .. upTo end
        return KeyTools.Say(kLabel, why)
    end
    doc:PrepUndo(layer)
    for i, channel in ipairs(channels) do
        if moved[i] then
            for f = first, upTo do
                channel:SetValue(f, made[i][f])
            end
        end
    end
    KeyTools.Changed(si)
    if upTo < last then
        KeyTools.Say(kLabel, "baked frames " .. first .. " to " .. upTo .. " of " .. first .. " to " .. last ..
            " (at most " .. kMaxFrames .. " frames a run); to bake on, set the start frame to " .. (upTo + 1) ..
            " and run it again")
    end
end
