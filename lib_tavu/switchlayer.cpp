#include "lib_tavu/switchlayer.h"

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <map>
#include <memory>

#include "foundation/kw_iostream.h"
#include "foundation/kw_namedfile.h"
#include "foundation/kw_services.h"
#include "lib_tavu/channelgroupicons.h"
#include "lib_tavu/block_lines.h"
#include "lib_tavu/loadbounds.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/tavudoc.h"

namespace {

using namespace block_lines;

const char* const kCodeFile = "lib_tavu/switchlayer";

// Check numbers of the switch layer reader, named in its read errors.
const int kCheckEnd = 39;
const int kCheckExpanded = 51;
const int kCheckSwitchData = 55;
const int kCheckInterpolation = 60;
const int kCheckSwitchKeys = 61;
const int kCheckLayerType = 65;
const int kCheckSkeleton = 82;

// The switch keys' channel group, in front of the bone layer's.
const int kSwitchGroupId = 10040;
const char* const kSwitchGroupName = "Switch Layer";
const int kSwitchGroups = 1;

// A switch data file keeps this many characters of a line.
const int kMaxSwitchLine = 127;
// Larger switch data files are not read (an hour of lip-sync keys takes a
// few hundred kilobytes).
const int64_t kMaxSwitchFileBytes = 4 * 1024 * 1024;

// What reading a switch data file holds per line that makes a key, at the
// most: the entry of the frame's line in the map of the lines read (a tree
// node with a name of the default capacity), and the key: its slots in the
// channel's frame, interpolation and value arrays (a name of the default
// capacity each), which double as they grow, so up to twice the keys -
// three times while an array is copied to grow. A name longer than a
// default name holds is copied into a buffer of its own, in the map and in
// the key.
const int64_t kSwitchEntryBytes = 512;
const int kShortNameBytes = 31;
const int64_t kSwitchNameCopies = 2;

// One line of f without its line end (LF, or CR LF), at most kMaxSwitchLine
// characters kept; the rest of a longer line is read and dropped. False at
// the end of the file when nothing was read.
bool ReadSwitchLine(FILE* f, KW_String& line)
{
    char kept[kMaxSwitchLine + 1];
    int n = 0;
    int c = EOF;
    bool any = false;
    while ((c = fgetc(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (n < kMaxSwitchLine)
            kept[n++] = static_cast<char>(c);
    }
    if (n > 0 && kept[n - 1] == '\r' && c == '\n')
        n--;
    kept[n] = 0;
    line.Set(kept);
    return any;
}

// Splits "frame name": the leading integer (after white space) and the rest
// of the line with the white space at both ends removed. False when the line
// does not start with a number; the name may come back empty.
bool ParseSwitchLine(const char* text, int* frame, KW_String& name)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    if (v > INT_MAX)
        v = INT_MAX;
    else if (v < INT_MIN)
        v = INT_MIN;
    *frame = static_cast<int>(v);
    name.Set(end);
    name.TrimLeft();
    name.TrimRight();
    return true;
}

} // namespace

SwitchLayer::SwitchLayer() {}

SwitchLayer::~SwitchLayer() {}

int SwitchLayer::LayerType() const
{
    return LT_SWITCH;
}

// ---------------------------------------------------------------------------
// Keys and data files

const char* SwitchLayer::GetValue(int frame)
{
    return fSwitchValues.GetValue(frame);
}

void SwitchLayer::SetValue(int frame, const char* name)
{
    fSwitchValues.SetValue(frame, name);
    SetCurFrame(fCurFrame);
}

void SwitchLayer::SetSourceFile(const char* path)
{
    fSwitchData = path;
    LoadSwitchData();
}

void SwitchLayer::LoadSwitchData()
{
    if (fSwitchData.IsEmpty())
        return;
    fSwitchValues.Clear();
    // Only an ordinary file of a sensible size is read: a device, a pipe or
    // a huge file named by a document must not hold the program up.
    KW_NamedFile named = KW_OpenNamedFile(fSwitchData.Text(), kMaxSwitchFileBytes);
    if (named.status != KW_NamedFileStatus::kOpened) {
        KW_ReportRefusedFile("Switch data file", fSwitchData.Text(), named.status);
        return;
    }
    KW_StdioFile file = std::move(named.file);

    KW_String line;
    if (!ReadSwitchLine(file.get(), line) || !(line == kSwitchFileHeader))
        return;
    // A later line for a frame replaces an earlier one; the keys are then
    // set from the first frame to the last.
    std::map<int, KW_String> keys;
    while (ReadSwitchLine(file.get(), line)) {
        int frame = 0;
        KW_String name;
        if (!ParseSwitchLine(line.Text(), &frame, name) || name.IsEmpty())
            continue;
        keys[frame] = name;
    }
    file.reset();
    for (const auto& key : keys)
        fSwitchValues.SetValue(key.first, key.second.Text());
    SetCurFrame(fCurFrame);
}

int64_t SwitchDataLoadBytes(const char* path)
{
    KW_NamedFile named = KW_OpenNamedFile(path, kMaxSwitchFileBytes);
    if (named.status != KW_NamedFileStatus::kOpened)
        return 0;
    KW_String line;
    if (!ReadSwitchLine(named.file.get(), line) || !(line == SwitchLayer::kSwitchFileHeader))
        return 0;
    int64_t entries = 0;
    int64_t longNames = 0;
    while (ReadSwitchLine(named.file.get(), line)) {
        int frame = 0;
        KW_String name;
        if (!ParseSwitchLine(line.Text(), &frame, name) || name.IsEmpty())
            continue;
        entries++;
        if (name.Length() >= kShortNameBytes)
            longNames += name.Length();
    }
    // Every line that makes a key is counted as a key of its own (a later
    // line for the same frame only replaces a name).
    return entries * kSwitchEntryBytes + longNames * kSwitchNameCopies;
}

// ---------------------------------------------------------------------------
// The layer block

void SwitchLayer::Write(KW_IoStream* s)
{
    WriteLine(s, "{");
    s->Indent();
    WriteGenericValues(s);
    WriteLine(s, "### switch layer values");
    WriteBoolLine(s, "expanded", fExpanded);
    WritePathLine(s, "switch_data", fSwitchData.Text());
    WriteBoolLine(s, "switch_interpolation", fSwitchInterpolation);
    WriteLine(s, "switch_keys");
    fSwitchValues.Write(s, true);
    WriteLine(s, "skeleton");
    fSkeleton.Write(s);
    s->WriteNewline();
    WriteChildren(s);
    s->Unindent();
    WriteLine(s, "}");
}

bool SwitchLayer::Read(KW_IoStream* s)
{
    ClearPoses();
    DeleteChildren();
    ReadingChildren readingChildren(this);
    fSkeleton.Empty();

    KW_String token;
    for (;;) {
        const BlockToken next = NextBlockKeyword(s, token, kCodeFile, kCheckEnd);
        if (next == kBlockFailed)
            return false;
        if (next == kBlockEnd)
            return true;
        if (token == "expanded") {
            if (!s->ReadBool(fExpanded)) {
                s->SetReadError(kCodeFile, kCheckExpanded);
                return false;
            }
        } else if (token == "switch_data") {
            KW_String path;
            if (!s->ReadPath(path)) {
                s->SetReadError(kCodeFile, kCheckSwitchData);
                return false;
            }
            fSwitchData = path;
            // A relative path left by a stream that is no file is taken
            // from the document's folder.
            if (!fSwitchData.IsEmpty() && fSwitchData.CharAt(0) != '/' && fDocument && fDocument->HasPath())
                fSwitchData = KW_Path(fDocument->Path()).Parent().Append(path);
            LoadSwitchData();
        } else if (token == "switch_interpolation") {
            if (!s->ReadBool(fSwitchInterpolation)) {
                s->SetReadError(kCodeFile, kCheckInterpolation);
                return false;
            }
        } else if (token == "switch_keys") {
            if (!fSwitchValues.Read(s, false)) {
                s->SetReadError(kCodeFile, kCheckSwitchKeys);
                return false;
            }
        } else if (token == "layer_type") {
            if (!ReadChild(s, kCodeFile, kCheckLayerType))
                return false;
        } else if (token == "skeleton") {
            if (!fSkeleton.Read(s)) {
                s->SetReadError(kCodeFile, kCheckSkeleton);
                return false;
            }
        } else if (!ReadGenericValue(s, token)) {
            s->SetUnknownKeyword(token.Text());
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// Evaluation

void SwitchLayer::SetCurFrame(int frame)
{
    fSwitchValues.SetCurFrame(frame);
    BoneLayer::SetCurFrame(frame);
    if (fSwitchInterpolation && frame > 0)
        BlendVectorChildren(frame);
}

void SwitchLayer::BlendVectorChildren(int frame)
{
    KW_String from;
    KW_String to;
    float t = 0.0f;
    fSwitchValues.GetSurroundingValues(frame, from, to, t);

    T_Mesh* a = nullptr;
    T_Mesh* b = nullptr;
    for (int i = 0; i < CountLayers(); i++) {
        TavuLayer* child = fChildren.GetItem(i);
        if (child->LayerType() != LT_VECTOR)
            continue;
        T_Mesh* mesh = static_cast<MeshLayer*>(child)->Mesh();
        if (from == child->Name())
            a = mesh;
        if (to == child->Name())
            b = mesh;
    }
    if (!a || !b || a == b || a->GetNumPoints() != b->GetNumPoints())
        return;
    for (int i = 0; i < a->GetNumPoints(); i++) {
        T_Point* p = a->GetPoint(i);
        const KW_Vector2 q = b->GetPoint(i)->fPos;
        p->fPos.x += t * (q.x - p->fPos.x);
        p->fPos.y += t * (q.y - p->fPos.y);
    }
}

TavuLayer* SwitchLayer::ShownChild(TavuLayer* currentLayer)
{
    const int n = CountLayers();
    if (n == 0)
        return nullptr;
    if (TavuLayer* holder = ChildHolding(currentLayer))
        return holder;
    TavuLayer* named = LayerByName(fSwitchValues.value.Text());
    return named ? named : fChildren.GetItem(n - 1);
}

int SwitchLayer::CountRenderItems()
{
    return 1;
}

// ---------------------------------------------------------------------------
// Channel groups

int SwitchLayer::CountChannelGroups()
{
    return BoneLayer::CountChannelGroups() + kSwitchGroups;
}

void SwitchLayer::DescribeChannelGroup(int group, ChannelGroupInfo* out)
{
    if (!out)
        return;
    if (group >= kSwitchGroups) {
        BoneLayer::DescribeChannelGroup(group - kSwitchGroups, out);
        return;
    }
    out->Reset();
    if (group < 0)
        return;
    out->id = kSwitchGroupId;
    out->name.Set(KW_GetServices().GetString(kSwitchGroupId, kSwitchGroupName));
    out->icon = ChannelGroupIcon(kSwitchGroupId);
    out->channelCount = 1;
    out->graphable = false;
    out->gapAfter = true;
}

AnimChannel* SwitchLayer::Channel(int group, int sub, TavuDoc* doc)
{
    if (group >= kSwitchGroups)
        return BoneLayer::Channel(group - kSwitchGroups, sub, doc);
    if (group < 0 || sub != 0)
        return nullptr;
    return &fSwitchValues;
}
