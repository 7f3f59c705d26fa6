// The data behind the SWF writer's handles. Handles (swf_movie.h,
// swf_shape.h, ...) hold shared pointers to these records, so that a shape
// placed in a movie clip, a bitmap used by a fill, or a sound stream attached
// to a movie stays valid however the caller orders its destroy calls.
// Internal to the SWF writer.
#ifndef TAVU_SWF_SWF_INTERNAL_H
#define TAVU_SWF_SWF_INTERNAL_H

#include "swf/swf_bytes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class SWF_DisplayItem;

// Records the text as the calling thread's last SWF error (SWF_LastError).
void SwfSetLastError(const std::string& text);

// Reads a whole file; false with a message naming the file on failure.
bool SwfReadWholeFile(const char* path, std::vector<uint8_t>& out, std::string& error);

// Character ids given out in one movie. A character is defined in a movie the
// first time it is placed there (directly or inside a movie clip); its id is
// known only to that movie, so one shape or clip can serve several movies.
struct SWF_DefineContext {
    int version = 8;
    std::unordered_map<uint64_t, uint16_t> ids; // character serial -> id
    int nextId = 1;
    std::string error; // first failure; the movie is not written then
};

// Anything that gets a character id: shapes, movie clips, bitmaps.
class SWF_CharacterData {
public:
    SWF_CharacterData();
    virtual ~SWF_CharacterData() = default;
    uint64_t Serial() const { return fSerial; }

    // Characters this one refers to; they are defined first.
    virtual void Dependencies(std::vector<std::shared_ptr<SWF_CharacterData>>& out) const = 0;
    // Appends the definition tag(s) with the given id; false (and
    // context.error set) when the character cannot be stored.
    virtual bool WriteDefinition(SWF_DefineContext& context, uint16_t id, SWF_Bytes& out) const = 0;

private:
    uint64_t fSerial;
};

struct SWF_GradientData {
    struct Entry {
        double ratio;
        uint8_t r, g, b, a;
    };
    std::vector<Entry> entries;
};

class SWF_BitmapData : public SWF_CharacterData {
public:
    bool lossless = false;
    int width = 0, height = 0;
    // JPEG: the whole JPEG stream. Lossless: zlib-compressed premultiplied ARGB rows.
    std::vector<uint8_t> bytes;

    void Dependencies(std::vector<std::shared_ptr<SWF_CharacterData>>&) const override {}
    bool WriteDefinition(SWF_DefineContext& context, uint16_t id, SWF_Bytes& out) const override;
};

// One fill style of a shape, shared by the shape and the SWF_Fill handle.
struct SWF_FillStyle {
    int type = 0x00; // 0x00 solid, 0x10 linear, 0x12 radial, 0x40..0x43 bitmap
    uint8_t r = 0, g = 0, b = 0, a = 255;
    std::shared_ptr<SWF_GradientData> gradient;
    std::shared_ptr<SWF_BitmapData> bitmap;
    // Placement of the gradient square or bitmap: scaled, then rotated
    // (degrees, counter-clockwise on screen), then moved (pixels).
    double scaleX = 1, scaleY = 1, rotation = 0, x = 0, y = 0;

    // The style's matrix in twips.
    SWF_Matrix FillMatrix() const;
};

// Placement of a display item: scale, rotation in degrees (counter-clockwise
// on screen), position in pixels, and colour multipliers.
struct SWF_ItemState {
    double scaleX = 1, scaleY = 1, rotation = 0, x = 0, y = 0;
    double mult[4] = {1, 1, 1, 1};
    bool hasColor = false;

    SWF_Matrix ItemMatrix() const;
};

// The frames of a movie or of a movie clip: the control tags in call order.
// Placements stay open to changes until their frame ends; a change made to a
// display item in a later frame becomes a move of that item in that frame.
class SWF_Timeline {
public:
    struct Entry {
        enum Kind {
            kRaw,
            kPlace,
            kRemove,
            kLabel,
            kShowFrame,
            kSoundHead
        } kind;
        explicit Entry(Kind k) : kind(k) {}
        std::vector<uint8_t> raw;                     // kRaw: finished tags
        std::shared_ptr<SWF_CharacterData> character; // kPlace: null for a move
        SWF_DisplayItem* pending = nullptr;           // kPlace: item whose state is not yet fixed
        SWF_ItemState state;                          // kPlace: the fixed state
        int depth = 0;                                // kPlace, kRemove
        std::string label;                            // kLabel
    };

    explicit SWF_Timeline(const char* owner);
    ~SWF_Timeline();
    SWF_Timeline(const SWF_Timeline&) = delete;
    SWF_Timeline& operator=(const SWF_Timeline&) = delete;

    // Places a character on top of everything on the display list; null and
    // Error() set when no depth is left.
    SWF_DisplayItem* Place(std::shared_ptr<SWF_CharacterData> character);
    // Removes a display item of this timeline; false for an unknown item.
    bool Remove(SWF_DisplayItem* item);
    void Label(const char* text);
    void NextFrame();
    void AddRaw(std::vector<uint8_t> tags);
    void AddSoundHead();

    // Called by a display item when its placement changes.
    void ItemChanged(SWF_DisplayItem* item);

    int ShownFrames() const { return fShownFrames; }
    // Whether anything but removals follows the last ShowFrame: then the
    // entries make one more frame. Removals alone after the last frame
    // change nothing that is shown and are left out of the file.
    bool HasTrailingContent() const;
    const std::vector<Entry>& Entries() const { return fEntries; }
    const std::string& Error() const { return fError; }
    void SetError(const std::string& text);

    // Characters placed anywhere on this timeline.
    void Characters(std::vector<std::shared_ptr<SWF_CharacterData>>& out) const;

    // Writes one entry (placements resolved through the context's ids).
    // False with context.error set when a character has no id.
    bool WriteEntry(const Entry& entry, SWF_DefineContext& context, SWF_Bytes& out) const;

private:
    void FixPending(SWF_DisplayItem* item);

    std::string fOwner; // "movie" or "movie clip", for messages
    std::vector<Entry> fEntries;
    std::unordered_map<SWF_DisplayItem*, std::unique_ptr<SWF_DisplayItem>> fItems;
    std::set<int> fLiveDepths;
    std::vector<SWF_DisplayItem*> fPendingItems; // items with an unfixed entry
    int fShownFrames = 0;
    std::string fError;
};

// Shape records in twips, encoded when the shape is defined (the number of
// style-index bits depends on the final style counts).
struct SWF_ShapeRecord {
    enum Kind {
        kStyle,
        kLine,
        kCurve
    } kind;
    // kStyle
    bool hasMove = false, fillChange = false, lineChange = false;
    int32_t moveX = 0, moveY = 0;
    int fill1 = 0, line = 0;
    // kLine: dx, dy; kCurve: control (dx, dy), anchor (ax, ay)
    int32_t dx = 0, dy = 0, ax = 0, ay = 0;
};

class SWF_ShapeData : public SWF_CharacterData {
public:
    struct LineStyle {
        int width; // twips
        uint8_t r, g, b, a;
    };
    std::vector<std::shared_ptr<SWF_FillStyle>> fills;
    std::vector<LineStyle> lines;
    std::vector<SWF_ShapeRecord> records;
    bool ended = false;
    std::string error;
    // Pen and style state while drawing.
    int32_t penX = 0, penY = 0;
    bool pendingMove = false;
    int32_t moveX = 0, moveY = 0;
    int curFill = 0, curLine = 0;
    bool fillChanged = false, lineChanged = false;
    bool any = false; // some point has been recorded (for the bounds)
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    int maxLineWidth = 0;

    void Dependencies(std::vector<std::shared_ptr<SWF_CharacterData>>& out) const override;
    bool WriteDefinition(SWF_DefineContext& context, uint16_t id, SWF_Bytes& out) const override;
};

class SWF_ClipData : public SWF_CharacterData {
public:
    SWF_ClipData() : timeline("movie clip") {}
    SWF_Timeline timeline;
    int declaredFrames = 1;

    // Whether this clip is or contains the other one, at any depth of nesting.
    bool Contains(const SWF_CharacterData* other) const;

    void Dependencies(std::vector<std::shared_ptr<SWF_CharacterData>>& out) const override;
    bool WriteDefinition(SWF_DefineContext& context, uint16_t id, SWF_Bytes& out) const override;
};

struct SWF_SoundData {
    std::vector<uint8_t> bytes; // the MP3 file
    struct Frame {
        size_t offset, size;
    };
    std::vector<Frame> frames;
    int sampleRate = 0;      // 44100, 22050 or 11025
    int channels = 0;        // 1 or 2
    int samplesPerFrame = 0; // 1152 or 576
};

#endif // TAVU_SWF_SWF_INTERNAL_H
