/*
 * Builds SWF timelines and writes whole movies. SWF_Timeline records control entries in call
 * order; a placement or move stays open and points at its live SWF_DisplayItem until NextFrame
 * copies that item's state in, so all changes within one frame fold into a single PlaceObject2. A
 * movie clip has its own timeline and is written as DefineSprite. SWF_Movie defines each
 * character, dependencies first, the first time it is added, inserting the definition tags as raw
 * entries ahead of the placement. Output serializes the header, attributes, background, entries
 * and MP3 stream blocks, and Save writes the result through a file replacement.
 */
#include "swf/swf_movie.h"

#include "swf/swf_sound.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/kw_filereplace.h"

namespace {

const int kMaxId = 65535; // character ids, depths and frame counts are 16-bit
// This value goes both into the file header's version byte and into the define context.
const int kSwfVersion = 8;

} // namespace

// ---------------------------------------------------------------------------
// Timeline

SWF_Timeline::SWF_Timeline(const char* owner) : fOwner(owner) {}

SWF_Timeline::~SWF_Timeline() = default;

void SWF_Timeline::SetError(const std::string& text)
{
    // Only the first error is kept for Error(), but every error still becomes the thread's last
    // error.
    if (fError.empty())
        fError = text;
    SwfSetLastError(text);
}

SWF_DisplayItem* SWF_Timeline::Place(std::shared_ptr<SWF_CharacterData> character)
{
    // A new item goes one depth above the highest live depth; for example, live depths 1, 2 and 5
    // give 6. Removing the top item frees its depth for reuse, but gaps below it are never filled.
    int depth = fLiveDepths.empty() ? 1 : *fLiveDepths.rbegin() + 1;
    if (depth > kMaxId) {
        SetError("too many display items in the " + fOwner + ": depths are limited to 65535");
        return nullptr;
    }
    // The timeline owns every item through fItems, and the caller receives a raw pointer that
    // Remove destroys.
    std::unique_ptr<SWF_DisplayItem> item(new SWF_DisplayItem(this, depth));
    Entry e(Entry::kPlace);
    e.character = std::move(character);
    e.pending = item.get();
    e.depth = depth;
    // An index is stored instead of a pointer because fEntries may reallocate as entries are
    // added.
    item->fPendingEntry = static_cast<long>(fEntries.size());
    fEntries.push_back(std::move(e));
    fPendingItems.push_back(item.get());
    fLiveDepths.insert(depth);
    SWF_DisplayItem* raw = item.get();
    fItems[raw] = std::move(item);
    return raw;
}

void SWF_Timeline::ItemChanged(SWF_DisplayItem* item)
{
    if (item->fPendingEntry >= 0)
        return;             // its entry of this frame reads the state when the frame ends
    Entry e(Entry::kPlace); // a move: no character
    e.pending = item;
    e.depth = item->fDepth;
    // Later changes in the same frame hit the early return above and are folded into this one
    // entry.
    item->fPendingEntry = static_cast<long>(fEntries.size());
    fEntries.push_back(std::move(e));
    fPendingItems.push_back(item);
}

void SWF_Timeline::FixPending(SWF_DisplayItem* item)
{
    // A value of -1 means the item has no open entry, so there is nothing to freeze.
    if (item->fPendingEntry < 0)
        return;
    Entry& e = fEntries[static_cast<size_t>(item->fPendingEntry)];
    e.state = item->fState;
    e.pending = nullptr;
    item->fPendingEntry = -1;
    // The item is dropped from fPendingItems so that NextFrame never reaches it through its open
    // entry after it is destroyed.
    auto it = std::find(fPendingItems.begin(), fPendingItems.end(), item);
    if (it != fPendingItems.end())
        fPendingItems.erase(it);
}

bool SWF_Timeline::Remove(SWF_DisplayItem* item)
{
    auto it = fItems.find(item);
    if (it == fItems.end())
        return false;
    // The open entry is frozen first because the item is destroyed below; afterwards the entry
    // holds only the copied state.
    FixPending(item);
    Entry e(Entry::kRemove);
    e.depth = item->fDepth;
    fEntries.push_back(std::move(e));
    // Freeing the depth lets the next Place reuse it if it was the highest.
    fLiveDepths.erase(item->fDepth);
    fItems.erase(it);
    return true;
}

void SWF_Timeline::Label(const char* text)
{
    if (!text)
        return;
    Entry e(Entry::kLabel);
    e.label = text;
    fEntries.push_back(std::move(e));
}

void SWF_Timeline::NextFrame()
{
    // Each open entry receives its item's current state. After this, any change to those items
    // opens a new move entry in the next frame.
    for (SWF_DisplayItem* item : fPendingItems) {
        Entry& e = fEntries[static_cast<size_t>(item->fPendingEntry)];
        e.state = item->fState;
        e.pending = nullptr;
        item->fPendingEntry = -1;
    }
    fPendingItems.clear();
    fEntries.emplace_back(Entry::kShowFrame);
    ++fShownFrames;
    // The frame is still recorded, and the stored error makes the movie or clip refuse to be
    // written.
    if (fShownFrames > kMaxId)
        SetError("too many frames in the " + fOwner + ": at most 65535");
}

void SWF_Timeline::AddRaw(std::vector<uint8_t> tags)
{
    Entry e(Entry::kRaw);
    e.raw = std::move(tags);
    fEntries.push_back(std::move(e));
}

void SWF_Timeline::AddSoundHead()
{
    fEntries.emplace_back(Entry::kSoundHead);
}

bool SWF_Timeline::HasTrailingContent() const
{
    // The scan runs backwards only as far as the last ShowFrame. For example, Place, ShowFrame,
    // Remove gives false, while ShowFrame, Label gives true.
    for (auto it = fEntries.rbegin(); it != fEntries.rend() && it->kind != Entry::kShowFrame; ++it)
        if (it->kind != Entry::kRemove)
            return true;
    return false;
}

void SWF_Timeline::Characters(std::vector<std::shared_ptr<SWF_CharacterData>>& out) const
{
    // Move entries carry no character, so only first placements are listed, and a character placed
    // twice appears twice.
    for (const Entry& e : fEntries)
        if (e.kind == Entry::kPlace && e.character)
            out.push_back(e.character);
}

bool SWF_Timeline::WriteEntry(const Entry& entry, SWF_DefineContext& context, SWF_Bytes& out) const
{
    SWF_Bytes body;
    switch (entry.kind) {
    case Entry::kRaw:
        out.Append(entry.raw.data(), entry.raw.size());
        return true;
    case Entry::kSoundHead:
        return true; // written by the movie, which knows the rate
    case Entry::kShowFrame:
        return SwfWriteTag(out, kSwfTagShowFrame, body);
    case Entry::kLabel:
        body.String(entry.label.c_str());
        return SwfWriteTag(out, kSwfTagFrameLabel, body);
    case Entry::kRemove:
        body.U16(static_cast<unsigned>(entry.depth));
        return SwfWriteTag(out, kSwfTagRemoveObject2, body);
    case Entry::kPlace: {
        // An entry that is still open reads the live item state, so writing mid-frame shows the
        // latest changes.
        const SWF_ItemState& state = entry.pending ? entry.pending->State() : entry.state;
        // For example, a first placement gets flags 0x06 and a move gets 0x05, each with 0x08
        // added when a colour transform follows.
        unsigned flags = 0x04; // has matrix
        if (entry.character)
            flags |= 0x02; // has character
        else
            flags |= 0x01; // move
        if (state.hasColor)
            flags |= 0x08;
        body.U8(flags);
        body.U16(static_cast<unsigned>(entry.depth));
        if (entry.character) {
            // Ids come from the movie's context, so the same shape can carry different ids in
            // different movies.
            auto it = context.ids.find(entry.character->Serial());
            if (it == context.ids.end()) {
                context.error = "a placed character is not defined in the movie";
                return false;
            }
            body.U16(it->second);
        }
        body.Matrix(state.ItemMatrix());
        if (state.hasColor) {
            SWF_ColorTransform cx;
            for (int i = 0; i < 4; ++i)
                cx.mult[i] = state.mult[i];
            body.ColorTransformWithAlpha(cx);
        }
        return SwfWriteTag(out, kSwfTagPlaceObject2, body);
    }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Display items

void SWF_DisplayItem::ScaleTo(double x, double y)
{
    fState.scaleX = x;
    fState.scaleY = y;
    // Each setter updates fState and reports the change, so the timeline can open a move entry
    // when the item's frame has already ended.
    fOwner->ItemChanged(this);
}

void SWF_DisplayItem::RotateTo(double degrees)
{
    fState.rotation = degrees;
    fOwner->ItemChanged(this);
}

void SWF_DisplayItem::MoveTo(double x, double y)
{
    fState.x = x;
    fState.y = y;
    fOwner->ItemChanged(this);
}

void SWF_DisplayItem::SetColorMult(double r, double g, double b, double a)
{
    fState.mult[0] = r;
    fState.mult[1] = g;
    fState.mult[2] = b;
    fState.mult[3] = a;
    // Once set, hasColor stays true, so every later placement of this item carries a colour
    // transform.
    fState.hasColor = true;
    fOwner->ItemChanged(this);
}

// ---------------------------------------------------------------------------
// Movie clips

bool SWF_ClipData::Contains(const SWF_CharacterData* other) const
{
    // The recursion follows only nested clips, because other characters place nothing.
    if (other == this)
        return true;
    std::vector<std::shared_ptr<SWF_CharacterData>> placed;
    timeline.Characters(placed);
    for (const auto& c : placed) {
        auto* clip = dynamic_cast<const SWF_ClipData*>(c.get());
        if (clip && clip->Contains(other))
            return true;
    }
    return false;
}

void SWF_ClipData::Dependencies(std::vector<std::shared_ptr<SWF_CharacterData>>& out) const
{
    timeline.Characters(out);
}

bool SWF_ClipData::WriteDefinition(SWF_DefineContext& context, uint16_t id, SWF_Bytes& out) const
{
    if (!timeline.Error().empty()) {
        context.error = "movie clip cannot be written: " + timeline.Error();
        return false;
    }
    int shown = timeline.ShownFrames();
    // The declared count wins unless more frames were drawn; content after the last NextFrame adds
    // one more frame. For example, declared 1, two shown frames and a trailing label give 3.
    int frames = std::max(declaredFrames, shown + (timeline.HasTrailingContent() ? 1 : 0));
    if (frames > kMaxId) {
        context.error = "movie clip cannot be written: more than 65535 frames";
        return false;
    }
    SWF_Bytes body;
    body.U16(id);
    body.U16(static_cast<unsigned>(frames));
    int frame = 0;
    SWF_Bytes empty;
    for (const auto& e : timeline.Entries()) {
        if (frame >= frames)
            break; // only removals after the last frame
        if (!timeline.WriteEntry(e, context, body))
            return false;
        if (e.kind == SWF_Timeline::Entry::kShowFrame)
            ++frame;
    }
    // Declared frames beyond the drawn ones are padded with empty ShowFrame tags.
    for (; frame < frames; ++frame)
        SwfWriteTag(body, kSwfTagShowFrame, empty);
    // The sprite's inner tag list ends with its own End tag.
    SwfWriteTag(body, kSwfTagEnd, empty);
    if (!SwfWriteTag(out, kSwfTagDefineSprite, body)) {
        context.error = "movie clip is too large for one tag";
        return false;
    }
    return true;
}

SWF_MovieClip::SWF_MovieClip() : SWF_Character(std::make_shared<SWF_ClipData>()) {}

SWF_ClipData* SWF_MovieClip::D() const
{
    return static_cast<SWF_ClipData*>(fData.get());
}

void SWF_MovieClip::SetNumberOfFrames(int frames)
{
    // The count is clamped to 1..65536, and anything above 65535 also marks the clip's timeline as
    // failed, so the clip is never written.
    D()->declaredFrames = std::max(1, std::min(frames, kMaxId + 1));
    if (frames > kMaxId)
        D()->timeline.SetError("too many frames in the movie clip: at most 65535");
}

SWF_DisplayItem* SWF_MovieClip::Add(SWF_Character* character)
{
    if (!character) {
        SwfSetLastError("movie clip: nothing to add");
        return nullptr;
    }
    auto* clip = dynamic_cast<const SWF_ClipData*>(character->Data().get());
    // Adding a clip that already contains this one, at any depth of nesting, would make a
    // definition depend on itself, so it is refused.
    if (clip && clip->Contains(D())) {
        SwfSetLastError("movie clip: a clip cannot contain itself");
        return nullptr;
    }
    if (auto* shape = dynamic_cast<SWF_Shape*>(character))
        shape->End();
    // The clip only records the placement; characters are defined when a movie defines the clip
    // itself.
    return D()->timeline.Place(character->Data());
}

bool SWF_MovieClip::Remove(SWF_DisplayItem* item)
{
    return item && D()->timeline.Remove(item);
}

void SWF_MovieClip::LabelFrame(const char* label)
{
    D()->timeline.Label(label);
}

void SWF_MovieClip::NextFrame()
{
    D()->timeline.NextFrame();
}

const char* SWF_MovieClip::Error() const
{
    return D()->timeline.Error().c_str();
}

// ---------------------------------------------------------------------------
// Movies

SWF_Movie::SWF_Movie() : fTimeline("movie")
{
    fContext.version = kSwfVersion;
}

SWF_Movie::~SWF_Movie() = default;

void SWF_Movie::Fail(const std::string& text)
{
    // Fail stores the first error, which then blocks both Add and Output; Report only sets the
    // latest message.
    if (fError.empty())
        fError = text;
    Report(text);
}

void SWF_Movie::Report(const std::string& text)
{
    fLastFailure = text;
    SwfSetLastError(text);
}

const char* SWF_Movie::Error() const
{
    // The first blocking error wins; otherwise the latest reported problem is returned, such as a
    // failed save.
    return fError.empty() ? fLastFailure.c_str() : fError.c_str();
}

void SWF_Movie::SetRate(double framesPerSecond)
{
    fRate = framesPerSecond;
}

void SWF_Movie::SetDimension(double width, double height)
{
    fWidth = width;
    fHeight = height;
}

void SWF_Movie::SetNumberOfFrames(int frames)
{
    // A value of 0 leaves the frame count to what was drawn, with at least one frame.
    fDeclaredFrames = std::max(0, frames);
}

void SWF_Movie::SetBackground(uint8_t r, uint8_t g, uint8_t b)
{
    fBackground[0] = r;
    fBackground[1] = g;
    fBackground[2] = b;
}

bool SWF_Movie::SetSoundStream(SWF_SoundStream* stream)
{
    if (!stream || fSound) {
        SwfSetLastError(stream ? "the movie already has a sound stream" : "no sound stream");
        return false;
    }
    fSound = stream->Data();
    // The head entry marks the frame where the stream starts, and Output counts sound blocks from
    // that frame.
    fTimeline.AddSoundHead();
    return true;
}

bool SWF_Movie::Define(const std::shared_ptr<SWF_CharacterData>& character)
{
    // A character already defined in this movie keeps its id, so each definition appears once per
    // movie.
    if (fContext.ids.count(character->Serial()))
        return true;
    std::vector<std::shared_ptr<SWF_CharacterData>> deps;
    character->Dependencies(deps);
    // Dependencies are defined first, so bitmaps come before the shapes that fill with them and
    // clip contents come before the clip.
    for (const auto& d : deps)
        if (!Define(d))
            return false;
    if (fContext.nextId > kMaxId) {
        Fail("too many characters for one SWF movie: at most 65535 shapes, clips and bitmaps");
        return false;
    }
    uint16_t id = static_cast<uint16_t>(fContext.nextId);
    SWF_Bytes tags;
    if (!character->WriteDefinition(fContext, id, tags)) {
        Fail(fContext.error);
        return false;
    }
    // The id is used up only after a successful write, so a failure leaves nextId unchanged.
    ++fContext.nextId;
    fContext.ids[character->Serial()] = id;
    // Definitions enter the timeline at the point of the first placement, just ahead of its
    // PlaceObject2.
    fTimeline.AddRaw(std::move(tags.data));
    return true;
}

SWF_DisplayItem* SWF_Movie::Add(SWF_Character* character)
{
    if (!character) {
        SwfSetLastError("movie: nothing to add");
        return nullptr;
    }
    // After the first blocking failure the movie accepts nothing more.
    if (!fError.empty())
        return nullptr;
    if (auto* shape = dynamic_cast<SWF_Shape*>(character))
        shape->End();
    if (!Define(character->Data()))
        return nullptr;
    SWF_DisplayItem* item = fTimeline.Place(character->Data());
    if (!item)
        Fail(fTimeline.Error());
    return item;
}

bool SWF_Movie::Remove(SWF_DisplayItem* item)
{
    return item && fTimeline.Remove(item);
}

void SWF_Movie::NextFrame()
{
    fTimeline.NextFrame();
    if (!fTimeline.Error().empty())
        Fail(fTimeline.Error());
}

bool SWF_Movie::Output(int compression, std::vector<uint8_t>& out)
{
    out.clear();
    if (!fError.empty()) {
        SwfSetLastError(fError);
        return false;
    }
    // The rate is stored as 8.8 fixed point: 12 fps is 3072 and 29.97 is 7672. A NaN rate also
    // fails this check.
    double fixedRate = std::round(fRate * 256.0);
    if (!(fixedRate >= 1.0 && fixedRate <= 65535.0)) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "frame rate %g cannot be stored in SWF (1/256 to 255 frames per second)", fRate);
        Report(text);
        return false;
    }
    const unsigned rate = static_cast<unsigned>(fixedRate);
    int shown = fTimeline.ShownFrames();
    int frames = std::max({1, fDeclaredFrames, shown + (fTimeline.HasTrailingContent() ? 1 : 0)});
    if (frames > kMaxId) {
        Fail("too many frames for one SWF movie: at most 65535");
        return false;
    }

    try {
        SWF_Bytes body;
        // The stage RECT starts at 0, and negative sizes are taken as 0.
        body.Rect(0, SwfTwips(std::max(0.0, fWidth)), 0, SwfTwips(std::max(0.0, fHeight)));
        body.U16(rate); // 8.8 fixed point: fraction byte first
        body.U16(static_cast<unsigned>(frames));

        SWF_Bytes tag;
        tag.U32(0); // no network access, no metadata, no ActionScript 3
        SwfWriteTag(body, kSwfTagFileAttributes, tag);
        tag = SWF_Bytes();
        tag.U8(fBackground[0]);
        tag.U8(fBackground[1]);
        tag.U8(fBackground[2]);
        SwfWriteTag(body, kSwfTagSetBackgroundColor, tag);

        // The sound stream: head where it was attached, then a block in each
        // frame holding the MP3 frames that start within that frame's time.
        int soundStart = -1;
        size_t nextMp3 = 0;
        auto writeHead = [&]() {
            const SWF_SoundData& s = *fSound;
            // Rate codes are 3 for 44.1 kHz and 2 for 22.05 kHz; any other rate gets 1, the 11.025
            // kHz code.
            unsigned rateCode = s.sampleRate == 44100 ? 3 : s.sampleRate == 22050 ? 2 : 1;
            unsigned stereo = s.channels == 2 ? 1 : 0;
            SWF_Bytes head;
            head.U8((rateCode << 2) | (1u << 1) | stereo);             // playback: rate, 16-bit, channels
            head.U8((2u << 4) | (rateCode << 2) | (1u << 1) | stereo); // stream: MP3, rate, 16-bit, channels
            // These are the samples per SWF frame; for example, 44100 Hz at 12 fps (rate 3072)
            // gives 44100*256/3072 = 3675.
            double perFrame = std::round(s.sampleRate * 256.0 / rate);
            head.U16(static_cast<unsigned>(std::min(65535.0, perFrame)));
            head.S16(0); // latency seek
            SwfWriteTag(body, kSwfTagSoundStreamHead2, head);
        };
        auto writeBlock = [&](int frame) {
            if (!fSound || soundStart < 0 || frame < soundStart)
                return;
            const SWF_SoundData& s = *fSound;
            const uint64_t n = static_cast<uint64_t>(s.samplesPerFrame);
            // An MP3 frame i belongs to the first SWF frame during which it starts. That start is
            // i*n/sampleRate seconds and frame k ends at (k+1)*256/rate seconds, so both sides are
            // cross-multiplied to stay in integers. At 44100 Hz, 1152 samples and 12 fps, the
            // first block takes MP3 frames 0..3 and the second takes 4..6.
            const uint64_t end = uint64_t(frame - soundStart + 1) * uint64_t(s.sampleRate) * 256u;
            size_t first = nextMp3;
            while (nextMp3 < s.frames.size() && nextMp3 * n * rate < end &&
                   (nextMp3 - first + 1) * n <= 65535)
                ++nextMp3;
            if (nextMp3 == first)
                return; // no MP3 frame starts within this frame
            SWF_Bytes block;
            block.U16(static_cast<unsigned>((nextMp3 - first) * n)); // samples in this block
            block.S16(0);                                            // seek samples
            size_t from = s.frames[first].offset;
            // The chosen MP3 frames are copied as one contiguous byte range, from the first
            // frame's offset to the end of the last frame.
            size_t to = s.frames[nextMp3 - 1].offset + s.frames[nextMp3 - 1].size;
            block.Append(s.bytes.data() + from, to - from);
            SwfWriteTag(body, kSwfTagSoundStreamBlock, block);
        };

        int frame = 0;
        SWF_Bytes empty;
        for (const auto& e : fTimeline.Entries()) {
            if (frame >= frames)
                break; // only removals after the last frame
            if (e.kind == SWF_Timeline::Entry::kSoundHead) {
                writeHead();
                // Blocks are counted from the frame in which the head was attached.
                soundStart = frame;
            } else if (e.kind == SWF_Timeline::Entry::kShowFrame) {
                // Each block goes in front of its ShowFrame, so its sound belongs to that frame.
                writeBlock(frame);
                SwfWriteTag(body, kSwfTagShowFrame, empty);
                ++frame;
            } else if (!fTimeline.WriteEntry(e, fContext, body)) {
                Fail(fContext.error);
                return false;
            }
        }
        for (; frame < frames; ++frame) {
            writeBlock(frame);
            SwfWriteTag(body, kSwfTagShowFrame, empty);
        }
        SwfWriteTag(body, kSwfTagEnd, empty);

        // The length field counts the 8 header bytes plus the uncompressed body, for compressed
        // files as well.
        uint64_t total = 8 + uint64_t(body.Size());
        if (total > 0xFFFFFFFFu) {
            Report("the movie is larger than an SWF file can be (4 GiB)");
            return false;
        }
        out.reserve(compression < 0 ? total : 8 + body.Size() / 2);
        // A negative compression level gives an uncompressed 'F' file; any other level gives a
        // zlib-compressed 'C' body.
        out.push_back(compression < 0 ? 'F' : 'C');
        out.push_back('W');
        out.push_back('S');
        out.push_back(static_cast<uint8_t>(kSwfVersion));
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(total >> (8 * i)));
        if (compression < 0) {
            out.insert(out.end(), body.data.begin(), body.data.end());
        } else {
            uLongf packed = compressBound(static_cast<uLong>(body.Size()));
            out.resize(8 + packed);
            // Levels above 9 become 9, and level 0 still writes a 'C' file whose zlib stream is
            // stored without packing.
            int level = std::min(compression, 9);
            if (compress2(out.data() + 8, &packed, body.data.data(), static_cast<uLong>(body.Size()),
                          level) != Z_OK) {
                out.clear();
                Report("cannot compress the movie");
                return false;
            }
            out.resize(8 + packed);
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        Report("not enough memory to write the movie");
        return false;
    }
    return true;
}

long SWF_Movie::Save(const char* path, int compression)
{
    if (!path || !*path) {
        Report("movie: no file name to save to");
        return -1;
    }
    std::vector<uint8_t> bytes;
    if (!Output(compression, bytes))
        return -1;

    KW_FileReplacement file(path);
    // Begin, Write and Commit must all succeed. A failure at the rename step is reported as
    // "cannot replace", and any other failure as "cannot write".
    if (!file.Begin() || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        const char* what = file.FailedStep() == KW_FileReplacement::kRename ? "replace" : "write";
        Report(std::string("cannot ") + what + " " + path + ": " + std::strerror(file.Error()));
        return -1;
    }
    // The method returns the number of bytes written, or -1 with the reason in Error() and
    // SWF_LastError.
    return static_cast<long>(bytes.size());
}
