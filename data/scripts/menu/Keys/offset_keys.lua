-- Offset Keys: moves the current layer's keys at and after the current
-- frame later (or, with a negative number, earlier) by a number of frames
-- asked for in a dialog. Keys before the current frame and at frame 0 stay;
-- a move that would put a key onto or before a key that stays, or before
-- frame 1, is refused.
ScriptName = "KW_OffsetKeys"
KW_OffsetKeys = {}

local kLabel = "Offset Keys..."
local kPrefKey = "KW_OffsetKeys.frames"
KeyTools.Define(KW_OffsetKeys, "Offset Keys...",
    "Moves the current layer's keys from the current frame on by a number of frames")
KW_OffsetKeys.frames = 1

function KW_OffsetKeys:LoadPrefs(prefs)
    self.frames = prefs:GetInt(kPrefKey, 1)
end

function KW_OffsetKeys:SavePrefs(prefs)
    prefs:SetInt(kPrefKey, self.frames)
end

-- The number of frames to move by, from the dialog; nil when cancelled.
function KW_OffsetKeys:AskFrames()
    local dialog = KW.GUI.SimpleDialog("Offset Keys", {})
    local layout = dialog:GetLayout()
    layout:PushH(KW.GUI.ALIGN_CENTER)
    layout:AddChild(KW.GUI.StaticText("Move the keys by (frames):"))
    local field = KW.GUI.TextControl(64, tostring(self.frames), 0, KW.GUI.FIELD_INT)
    layout:AddChild(field)
    layout:Pop()
    local answer
    dialog.OnValidate = function(d) return d:Validate(field, -KeyTools.kMaxFrame, KeyTools.kMaxFrame) end
    dialog.OnOK = function() answer = field:IntValue() end
    if dialog:DoModal() ~= KW.GUI.MSG_OK then return nil end
    return answer
end

-- Why the keys from frame `from` on cannot move by `by` frames; nil when
-- they can.
local function Obstacle(channels, from, by)
    for _, channel in ipairs(channels) do
        local before = 0 -- the last key that stays (frame 0 always stays)
        local moved = nil -- the first key that moves
        for _, f in ipairs(KeyTools.KeyFrames(channel)) do
            if f < from then before = f elseif moved == nil then moved = f end
        end
        if moved ~= nil then
            local to = moved + by
            if to > KeyTools.kMaxFrame then
                return "a key would move past frame " .. KeyTools.kMaxFrame
            end
            if by < 0 and to <= before then
                return "a key would reach frame " .. to .. ", at or before a key that stays at frame " .. before
            end
        end
    end
    return nil
end

-- Moves the keys of the current layer at and after the current frame (and
-- after frame 0) by `by` frames: one undo step.
function KW_OffsetKeys:Offset(si, layer, by)
    local from = math.max(si.frame, 1)
    local channels = KeyTools.Channels(si, layer)
    local why = Obstacle(channels, from, by)
    if why ~= nil then return KeyTools.Say(kLabel, why) end
    si.document:PrepUndo(layer)
    for _, channel in ipairs(channels) do
        local to = {}
        for i, f in ipairs(KeyTools.KeyFrames(channel)) do
            if f >= from then to[i - 1] = f + by end
        end
        KeyTools.MoveKeys(channel, to)
    end
    KeyTools.Changed(si)
end

function KW_OffsetKeys:Run(si)
    local layer = KeyTools.Layer(kLabel, si)
    if layer == nil then return end
    local by = self:AskFrames()
    if by == nil or by == 0 then return end
    self.frames = by
    self:Offset(si, layer, by)
end
