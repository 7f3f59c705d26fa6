-- Shared helpers of the menu scripts that work on a layer's keys and
-- placement (the table KeyTools).
--
-- Like the tools, a menu script checks what it needs before it changes
-- anything and, when something is missing, changes nothing and says why on
-- the Lua console. Everything a command changes is one undo step, taken
-- just before its first change.

KeyTools = {}
local K = KeyTools

-- Values closer than this count as the same.
K.kTiny = 1e-5
-- The frames a key may be moved to or baked at.
K.kMaxFrame = 1000000

-- The layer's own channels, as every layer kind has them.
local kLayerChannels = {
    "fTranslation", "fScale", "fRotationZ", "fRotationY", "fRotationX", "fFlipH", "fFlipV", "fShear",
    "fVisibility", "fBlur", "fAlpha",
    "fLayerShadow", "fShadowAngle", "fShadowOffset", "fShadowBlur", "fShadowExpansion", "fShadowColor",
    "fLayerShading", "fShadingAngle", "fShadingOffset", "fShadingBlur", "fShadingContraction",
    "fShadingColor",
    "fMotionBlur", "fMotionBlurFrames", "fMotionBlurSkip", "fMotionBlurAlphaStart", "fMotionBlurAlphaEnd",
    "fMotionBlurRadius",
}

local kBoneChannels = {
    "fAnimPos", "fAnimAngle", "fAnimScale", "fIKLock", "fIKParentTarget", "fIKGlobalAngle", "fBoneDynamics",
}

function K.Say(label, text)
    print(label .. ": " .. text)
    return nil
end

-- Gives a menu script table the information functions the host reads at
-- load and an IsEnabled that asks for a current layer.
function K.Define(script, label, description)
    function script:Name() return label end
    function script:UILabel() return label end
    function script:Version() return "1.0" end
    function script:Creator() return "Tavu" end
    function script:Description() return description end
    function script:IsEnabled(si) return si.document ~= nil and si.layer ~= nil end
    return script
end

-- The current layer, or nil with the reason said.
function K.Layer(label, si)
    if si.document == nil then return K.Say(label, "there is no document") end
    if si.layer == nil then return K.Say(label, "no layer is selected") end
    return si.layer
end

-- Every channel of the layer that scripts reach: its own, then those of its
-- kind (the points' motion and widths and the shapes' colours of a vector
-- layer, every bone's, the switch keys, the particles' on/off track). The
-- curvature of a vector layer's points has no channel of its own here.
-- layer must be the current layer of si (its mesh and skeleton are read
-- through si).
function K.Channels(si, layer)
    local out = {}
    for _, name in ipairs(kLayerChannels) do
        out[#out + 1] = layer[name]
    end
    local kind = layer:LayerType()
    local mesh = kind == TAVU.LT_VECTOR and si:Mesh() or nil
    if mesh ~= nil then
        for i = 0, mesh:CountPoints() - 1 do
            local p = mesh:Point(i)
            out[#out + 1] = p.fAnimPos
            out[#out + 1] = p.fWidth
        end
        for i = 0, mesh:CountShapes() - 1 do
            local style = mesh:Shape(i).fMyStyle
            out[#out + 1] = style.fFillCol
            out[#out + 1] = style.fLineCol
        end
    end
    local skeleton = si:Skeleton()
    if skeleton ~= nil then
        for i = 0, skeleton:CountBones() - 1 do
            local bone = skeleton:Bone(i)
            for _, name in ipairs(kBoneChannels) do
                out[#out + 1] = bone[name]
            end
        end
    end
    if kind == TAVU.LT_SWITCH then
        out[#out + 1] = si:LayerAsSwitch(layer):SwitchValues()
    elseif kind == TAVU.LT_PARTICLE then
        out[#out + 1] = si:LayerAsParticle(layer):RunningTrack()
    end
    return out
end

-- The frames of a channel's keys, in order.
function K.KeyFrames(channel)
    local frames = {}
    for id = 0, channel:CountKeys() - 1 do
        frames[#frames + 1] = channel:GetKeyWhen(id)
    end
    return frames
end

-- A copy of a channel's value: at a frame (through its keys), or its value
-- now (what the last evaluation, a layer script included, left in it; nil
-- for a text channel, whose value now scripts cannot read).
function K.ValueAt(channel, frame)
    return channel:GetValue(frame)
end

function K.ValueNow(channel)
    local kind = channel:ChannelType()
    local v = channel.value
    if kind == TAVU.CHANNEL_VEC2 then
        local c = KW.Vector2:new_local()
        c:Set(v.x, v.y)
        return c
    elseif kind == TAVU.CHANNEL_VEC3 then
        local c = KW.Vector3:new_local()
        c:Set(v.x, v.y, v.z)
        return c
    elseif kind == TAVU.CHANNEL_COLOR then
        local c = KW.ColorVector:new_local()
        c:Set(v)
        return c
    elseif kind == TAVU.CHANNEL_STRING then
        return nil
    end
    return v
end

-- Whether two values of a channel of this kind are the same.
function K.Same(kind, a, b)
    local tiny = K.kTiny
    if kind == TAVU.CHANNEL_VAL then
        return math.abs(a - b) <= tiny
    elseif kind == TAVU.CHANNEL_VEC2 then
        return math.abs(a.x - b.x) <= tiny and math.abs(a.y - b.y) <= tiny
    elseif kind == TAVU.CHANNEL_VEC3 then
        return math.abs(a.x - b.x) <= tiny and math.abs(a.y - b.y) <= tiny and math.abs(a.z - b.z) <= tiny
    elseif kind == TAVU.CHANNEL_COLOR then
        -- Colours are kept in eight bits.
        local step = 0.5 / 255
        return math.abs(a.r - b.r) <= step and math.abs(a.g - b.g) <= step and math.abs(a.b - b.b) <= step and
            math.abs(a.a - b.a) <= step
    end
    return a == b
end

-- Moves keys of the channel: to[id] is the new frame of key id (ids from
-- 0; nil leaves the key where it is). The new frames must keep the keys in
-- their order (the channel refuses a key moved onto or past another): keys
-- moving later are moved from the last one back, keys moving earlier from
-- the first one on, so no key ever meets another on its way.
function K.MoveKeys(channel, to)
    local n = channel:CountKeys()
    for id = n - 1, 0, -1 do
        if to[id] ~= nil and to[id] > channel:GetKeyWhen(id) then channel:SetKeyWhen(id, to[id]) end
    end
    for id = 0, n - 1 do
        if to[id] ~= nil and to[id] < channel:GetKeyWhen(id) then channel:SetKeyWhen(id, to[id]) end
    end
end

-- After a change: the document evaluates the frame again, is dirty, every
-- canvas shows it and the timeline reads its rows and keys again.
function K.Changed(si)
    si:SetCurFrame(si.frame)
    si.document:SetDirty()
    si:UpdateUI()
    TAVU.Redraw()
end

function K.Vec2(x, y)
    local v = KW.Vector2:new_local()
    v:Set(x, y)
    return v
end

function K.Vec3(x, y, z)
    local v = KW.Vector3:new_local()
    v:Set(x, y, z)
    return v
end

-- The layers beside the layer: those of its group, or the document's
-- top-level layers; and the group (nil at the top level).
function K.Siblings(si, layer)
    local parent = layer:Parent()
    local out = {}
    local count = parent ~= nil and parent:CountLayers() or si.document:CountLayers()
    for i = 0, count - 1 do
        out[#out + 1] = parent ~= nil and parent:Layer(i) or si.document:Layer(i)
    end
    return out, parent
end
