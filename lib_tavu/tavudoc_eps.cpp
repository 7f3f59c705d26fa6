// Illustrator/EPS import: the file's paths as points, curves and filled or
// outlined shapes of a new vector layer above the current layer.
//
// The file is not interpreted as PostScript: it is read as tokens (operands
// followed by an operator name, or a comment line), and only the path
// construction, painting and colour operators of the Illustrator flavour
// are obeyed; everything else is skipped. Curves become two mesh points per
// Bezier segment (its midpoint and its end). The drawing is centred on the
// layer's origin and scaled so that its larger side spans the frame height.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/kw_namedfile.h"
#include "foundation/kw_filestream.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/loadbounds.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"

namespace {

// Longest token the reader makes; a longer run of bytes goes on as the
// next token.
const int kMaxEpsToken = 255;

// Curvature of a sharp corner.
const float kCornerCurvature = 0.001f;
// Points closer than this are the same place.
const float kSamePlace = 1e-6f;

// Noise settings of the new layer, in pixels of the document height.
const float kNoiseAmplitudePixels = 8.0f;
const float kNoiseScalePixels = 32.0f;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The next token of the file; false when nothing at all could be read.
bool ReadEpsToken(KW_IoStream* s, KW_String& token)
{
    token.Set("");
    bool any = false;
    bool comment = false;
    bool inString = false;
    bool inOperator = false;
    char c;
    while (token.Length() < kMaxEpsToken && s->ScanChar(&c)) {
        any = true;
        token.Append(c);
        if (comment) {
            if (c == '\r' || c == '\n')
                break;
            continue;
        }
        if (inString) {
            if (c == ')')
                inString = false;
            continue;
        }
        if (c == '%') {
            comment = true;
        } else if (c == '(') {
            inString = true;
        } else if (inOperator) {
            if (IsBlank(c))
                break;
        } else if (IsLetter(c)) {
            inOperator = true;
        }
    }
    token.TrimLeft();
    token.TrimRight();
    return any;
}

// Up to n floats from the start of text; missing values keep what the
// array holds. Values that are not finite count as 0. The number read.
int ScanFloats(const char* text, float* out, int n)
{
    int read = 0;
    const char* p = text;
    while (read < n) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p)
            break;
        out[read++] = std::isfinite(v) ? v : 0.0f;
        p = end;
    }
    return read;
}

bool StartsWith(const KW_String& s, const char* prefix)
{
    return std::strncmp(s.Text(), prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const KW_String& s, const char* suffix)
{
    const int n = (int)std::strlen(suffix);
    return s.Length() >= n && std::strcmp(s.Text() + s.Length() - n, suffix) == 0;
}

uint8_t ColorByte(float v)
{
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : (uint8_t)scaled;
}

struct Rgb {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

// The importer's state while it reads (see the file comment).
class EpsImporter {
public:
    EpsImporter(TavuDoc* doc, T_Mesh* mesh) : fDoc(doc), fMesh(mesh), fHeight((float)doc->Height()) {}

    void Token(const KW_String& asRead);

private:
    void Operator(char op, char opAsRead, const KW_String& token);
    void SetColor(bool stroke, const Rgb& c) { (stroke ? fStroke : fFill) = c; }
    Rgb CmykColor(const float v[4], int read) const;
    void MoveTo(KW_Vector2 p);
    void LineTo(KW_Vector2 p);
    // A cubic segment from the current point.
    void CurveTo(KW_Vector2 p1, KW_Vector2 p2, KW_Vector2 p3);
    bool CurrentPoint(KW_Vector2& p);
    void SharpCorner(int pointID);
    void Paint(char kind);
    void ClosePath();

    TavuDoc* fDoc;
    T_Mesh* fMesh;
    float fHeight;
    Rgb fFill;
    Rgb fStroke;
    float fLineWidth = 0.0f;
    float fWidthScale = 1.0f;
    bool fCmyk = false;
    bool fBlack = false;
    bool fDrawing = true;
    int fCompoundDepth = 0;
    int fPathStart = -1;
    bool fPendingMove = false;
    KW_Vector2 fStart{0.0f, 0.0f};
    T_Shape* fShape = nullptr; // owned by the mesh once added
};

// Whether the token (in lower case) starts or ends the parts of the file
// that draw nothing (the prolog, the setup), which the importer and its
// counter both follow; sets drawing when it does.
bool SwitchesDrawing(const KW_String& t, bool* drawing)
{
    if (t == "%%beginprolog" || t == "%%endprolog" || t == "%%beginsetup") {
        *drawing = false;
        return true;
    }
    if (t == "%%endsetup") {
        *drawing = true;
        return true;
    }
    return false;
}

void EpsImporter::Token(const KW_String& asRead)
{
    KW_String t(asRead);
    t.ToLower();
    const int n = t.Length();

    if (SwitchesDrawing(t, &fDrawing)) {
        // The prolog and the setup draw nothing.
    } else if (StartsWith(t, "%%+ procset adobe_cmykcolor")) {
        fCmyk = true;
    } else if (StartsWith(t, "%%boundingbox:")) {
        // Four integers after the keyword; a box without height leaves the
        // scale as it is.
        const char* p = t.Text() + std::strlen("%%boundingbox:");
        long box[4];
        int read = 0;
        for (; read < 4; read++) {
            char* end = nullptr;
            box[read] = std::strtol(p, &end, 10);
            if (end == p)
                break;
            p = end;
        }
        const double height = read == 4 ? (double)box[3] - (double)box[1] + 1.0 : 0.0;
        if (height > 0.0)
            fWidthScale = (float)(fHeight / height);
    } else if (n >= 2 && IsBlank(t.CharAt(n - 2))) {
        Operator(t.CharAt(n - 1), asRead.CharAt(n - 1), t);
    } else if (t == "s" || t == "f" || t == "b") {
        if (fDrawing)
            Paint(t.CharAt(0));
    } else if (t == "n") {
        if (fDrawing && fPathStart >= 0 && fMesh->GetNumPoints() > fPathStart + 1) {
            const int last = fMesh->GetNumPoints() - 1;
            const KW_Vector2 d = fMesh->GetPoint(last)->fPos - fMesh->GetPoint(fPathStart)->fPos;
            if (d.Mag() <= kSamePlace)
                fMesh->WeldPoints(last, fPathStart, 0);
        }
    } else if (StartsWith(t, "%%documentprocesscolors: cyan magenta yellow")) {
        fCmyk = true;
    } else if (t == "%%documentprocesscolors: black") {
        fBlack = true;
    } else if (EndsWith(t, " xa")) {
        if (fDrawing) {
            const bool stroke = EndsWith(asRead, "XA");
            float v[4] = {0, 0, 0, 0};
            Rgb c;
            if (fCmyk) {
                const int read = ScanFloats(t.Text(), v, 4);
                c = CmykColor(v, read);
            } else {
                ScanFloats(t.Text(), v, 3);
                c.r = v[0];
                c.g = v[1];
                c.b = v[2];
            }
            SetColor(stroke, c);
        }
    } else if (EndsWith(t, " xx")) {
        if (fDrawing) {
            float v[3] = {0, 0, 0};
            ScanFloats(t.Text(), v, 3);
            Rgb c;
            c.r = v[0];
            c.g = v[1];
            c.b = v[2];
            SetColor(EndsWith(asRead, "XX"), c);
        }
    } else if (t == "*u") {
        if (fDrawing) {
            if (asRead == "*U") {
                fCompoundDepth = fCompoundDepth > 0 ? fCompoundDepth - 1 : 0;
                if (fCompoundDepth == 0)
                    fShape = nullptr;
            } else if (fCompoundDepth < INT_MAX) {
                fCompoundDepth++;
            }
        }
    }
}

Rgb EpsImporter::CmykColor(const float v[4], int read) const
{
    Rgb c;
    if (read == 4) {
        c.r = (1.0f - v[0]) * (1.0f - v[3]);
        c.g = (1.0f - v[1]) * (1.0f - v[3]);
        c.b = (1.0f - v[2]) * (1.0f - v[3]);
    } else {
        c.r = v[0];
        c.g = v[1];
        c.b = v[2];
    }
    return c;
}

void EpsImporter::Operator(char op, char opAsRead, const KW_String& token)
{
    const char* text = token.Text();
    float v[6] = {0, 0, 0, 0, 0, 0};
    if (op == 'w') {
        ScanFloats(text, v, 1);
        fLineWidth = fWidthScale * v[0];
        return;
    }
    if (!fDrawing)
        return;
    switch (op) {
    case 'm':
        ScanFloats(text, v, 2);
        MoveTo(KW_Vector2(v[0], v[1]));
        break;
    case 'l':
        ScanFloats(text, v, 2);
        LineTo(KW_Vector2(v[0], v[1]));
        break;
    case 'c':
        ScanFloats(text, v, 6);
        CurveTo(KW_Vector2(v[0], v[1]), KW_Vector2(v[2], v[3]), KW_Vector2(v[4], v[5]));
        break;
    case 'v':
    case 'y': {
        ScanFloats(text, v, 4);
        KW_Vector2 p0;
        if (!CurrentPoint(p0))
            break;
        const KW_Vector2 a(v[0], v[1]), p3(v[2], v[3]);
        CurveTo(p0 + (a - p0) * (2.0f / 3.0f), p3 + (a - p3) * (2.0f / 3.0f), p3);
        break;
    }
    case 'k':
    case 'x': {
        const bool stroke = opAsRead == 'K' || opAsRead == 'X';
        const int read = ScanFloats(text, v, 4);
        Rgb c;
        if (fCmyk) {
            c = CmykColor(v, read);
        } else if (fBlack) {
            c.r = c.g = c.b = 1.0f - v[3];
        } else {
            c.r = 1.0f - v[0];
            c.g = 1.0f - v[1];
            c.b = 1.0f - v[2];
        }
        SetColor(stroke, c);
        break;
    }
    case 'g': {
        ScanFloats(text, v, 1);
        Rgb c;
        c.r = c.g = c.b = v[0];
        SetColor(opAsRead == 'G', c);
        break;
    }
    default:
        break;
    }
}

void EpsImporter::MoveTo(KW_Vector2 p)
{
    fPathStart = fMesh->GetNumPoints();
    fStart = p;
    fPendingMove = true;
}

bool EpsImporter::CurrentPoint(KW_Vector2& p)
{
    if (fPendingMove) {
        p = fStart;
        return true;
    }
    if (fMesh->GetNumPoints() == 0)
        return false;
    p = fMesh->GetPoint(fMesh->GetNumPoints() - 1)->fPos;
    return true;
}

void EpsImporter::SharpCorner(int pointID)
{
    T_Point* p = fMesh->GetPoint(pointID);
    if (!p || p->GetNumCurves() == 0)
        return;
    int index = 0;
    if (T_Curve* curve = p->GetCurve(0, index))
        curve->SetCurvature(index, kCornerCurvature, 0);
}

void EpsImporter::LineTo(KW_Vector2 p)
{
    const int before = fMesh->GetNumPoints();
    if (fPendingMove) {
        fMesh->AddPoint(p, -1, 0);
        if (fMesh->GetNumPoints() >= 2)
            fMesh->GetPoint(fMesh->GetNumPoints() - 2)->fPos = fStart;
    } else if (before > 0) {
        fMesh->AppendPoint(p, 0);
    }
    const int count = fMesh->GetNumPoints();
    if (count >= 2) {
        SharpCorner(count - 2);
        SharpCorner(count - 1);
    }
    fPendingMove = false;
}

void EpsImporter::CurveTo(KW_Vector2 p1, KW_Vector2 p2, KW_Vector2 p3)
{
    KW_Vector2 p0;
    if (!CurrentPoint(p0))
        return;
    KW_Vector2 mid = p0 * 0.125f + p1 * 0.375f + p2 * 0.375f + p3 * 0.125f;
    if (fPendingMove) {
        fMesh->AddPoint(mid, -1, 0);
        if (fMesh->GetNumPoints() >= 2)
            fMesh->GetPoint(fMesh->GetNumPoints() - 2)->fPos = fStart;
    } else {
        fMesh->AppendPoint(mid, 0);
    }
    fMesh->AppendPoint(p3, 0);
    fPendingMove = false;
}

void EpsImporter::ClosePath()
{
    const int last = fMesh->GetNumPoints() - 1;
    const KW_Vector2 d = fMesh->GetPoint(last)->fPos - fMesh->GetPoint(fPathStart)->fPos;
    if (d.Mag() > kSamePlace) {
        KW_Vector2 p = fMesh->GetPoint(last)->fPos;
        fMesh->AddPoint(p, last, 0);
        fMesh->WeldPoints(fMesh->GetNumPoints() - 1, fPathStart, 0);
        fMesh->GetPoint(fPathStart)->SetCurvature(kCornerCurvature, 0);
        fMesh->GetPoint(last)->SetCurvature(kCornerCurvature, 0);
    } else {
        fMesh->WeldPoints(last, fPathStart, 0);
    }
}

void EpsImporter::Paint(char kind)
{
    const int count = fMesh->GetNumPoints();
    if (fPathStart < 0 || count < 2 || !(count - 1 > fPathStart + 1))
        return;

    const bool isNew = fCompoundDepth == 0 || !fShape;
    std::unique_ptr<T_Shape> made;
    if (isNew) {
        made.reset(new T_Shape(0));
        fShape = made.get();
    }
    T_Shape* shape = fShape;
    shape->fMyStyle.fFillCol.SetValue(
        0, MakeColor(ColorByte(fFill.r), ColorByte(fFill.g), ColorByte(fFill.b), 255));
    shape->fMyStyle.fLineCol.SetValue(
        0, MakeColor(ColorByte(fStroke.r), ColorByte(fStroke.g), ColorByte(fStroke.b), 255));
    const float width = fHeight > 0.0f ? fLineWidth / fHeight : 0.0f;
    switch (kind) {
    case 'f':
        shape->fHasFill = true;
        shape->fHasOutline = false;
        shape->fMyStyle.fLineWidth = 0.0f;
        break;
    case 's':
        shape->fHasFill = false;
        shape->fHasOutline = true;
        shape->fMyStyle.fLineWidth = width;
        break;
    default:
        shape->fHasFill = true;
        shape->fHasOutline = true;
        shape->fMyStyle.fLineWidth = width;
        break;
    }
    if (shape->fHasFill)
        ClosePath();

    T_Point* start = fMesh->GetPoint(fPathStart);
    int index = 0;
    T_Curve* curve = start && start->GetNumCurves() > 0 ? start->GetCurve(0, index) : nullptr;
    if (curve) {
        const int curveID = fMesh->GetCurveID(curve);
        for (int seg = 0; seg < curve->GetNumSegments(); seg++)
            shape->AddEdge(curveID, seg);
    }
    if (made)
        fMesh->AddShape(made.release());
    if (fCompoundDepth == 0)
        fShape = nullptr;
    // Painting ends the path: a paint operator repeated without a new path
    // paints nothing more (it added every edge of the path again each time).
    fPathStart = -1;
}

// Counts what EpsImporter makes of the tokens, at the most, without making
// it: the points (a path's first segment makes two more than a later one,
// a Bezier segment one more than a line, a fill one to close the path), the
// curves (one per path that gets a point) and the shapes (one per paint of
// a path of three points or more).
class EpsCounter {
public:
    void Token(const KW_String& asRead);

    int64_t points = 0;
    int64_t curves = 0;
    int64_t shapes = 0;

private:
    // A segment that adds that many points after the first of a path.
    void Segment(int64_t added);

    bool fDrawing = true;
    bool fPendingMove = false;
    int64_t fPathPoints = -1; // the points of the path; -1 without one
};

void EpsCounter::Token(const KW_String& asRead)
{
    KW_String t(asRead);
    t.ToLower();
    const int n = t.Length();
    if (SwitchesDrawing(t, &fDrawing)) {
        // As the importer.
    } else if (n >= 2 && IsBlank(t.CharAt(n - 2))) {
        if (!fDrawing)
            return;
        switch (t.CharAt(n - 1)) {
        case 'm':
            fPendingMove = true;
            fPathPoints = 0;
            break;
        case 'l':
            Segment(1);
            break;
        case 'c':
        case 'v':
        case 'y':
            Segment(2);
            break;
        default:
            break;
        }
    } else if (t == "s" || t == "f" || t == "b") {
        if (fDrawing && fPathPoints >= 3) {
            shapes++;
            if (t != "s")
                points++;
            fPathPoints = -1;
        }
    }
}

void EpsCounter::Segment(int64_t added)
{
    if (fPendingMove) {
        fPendingMove = false;
        curves++;
        added++;
    } else if (points == 0) {
        return; // no current point
    }
    points += added;
    if (fPathPoints >= 0)
        fPathPoints += added;
}

// Larger EPS files are not imported.
const int64_t kMaxEpsFileBytes = 256 * 1024 * 1024;

// What an import holds at the most per point (its position and width
// channels, its place in its curve with the curvature channel, in the
// mesh's lists and as an edge of its shape), per curve and per shape (its
// style with its colour channels), and for the new layer.
const int64_t kEpsPointBytes = 1600;
const int64_t kEpsCurveBytes = 6144;
const int64_t kEpsShapeBytes = 2048;
const int64_t kEpsLayerBytes = 64 * 1024;

} // namespace

EpsImportBound EpsImportBounds(const char* path, int64_t most)
{
    EpsImportBound bound;
    KW_FileStream file;
    if (KW_CheckNamedFile(path, kMaxEpsFileBytes) != KW_NamedFileStatus::kOpened ||
        file.Open(path, true) != 0)
        return bound;
    EpsCounter counter;
    KW_String token;
    auto bytes = [&counter]() {
        return kEpsLayerBytes + counter.points * kEpsPointBytes + counter.curves * kEpsCurveBytes +
               counter.shapes * kEpsShapeBytes;
    };
    while (bytes() <= most && ReadEpsToken(&file, token))
        counter.Token(token);
    bound.points = counter.points;
    bound.bytes = counter.points > 0 ? bytes() : 0;
    return bound;
}

void TavuDoc::ImportEPS(const char* path, EpsProgressFunc progress)
{
    // Only an ordinary file of a sensible size: a script may name any path.
    const KW_NamedFileStatus status = KW_CheckNamedFile(path, kMaxEpsFileBytes);
    KW_ReportRefusedFile("EPS file", path, status);
    KW_FileStream file;
    if (status != KW_NamedFileStatus::kOpened || file.Open(path, true) != 0) {
        if (progress)
            progress(1, 0.0f);
        return;
    }
    const int32_t size = file.Size();

    std::unique_ptr<MeshLayer> layer(new MeshLayer());
    if (fCurrentFrame != 0) {
        layer->fVisibility.SetValue(0, false);
        layer->fVisibility.SetValue(fCurrentFrame, true);
    }
    const float height = (float)fHeight;
    if (height > 0.0f) {
        layer->SetNoiseAmplitude(kNoiseAmplitudePixels / height);
        layer->SetNoiseScale(kNoiseScalePixels / height);
    }
    layer->SetName(KW_Path(path).Leaf().Text());
    T_Mesh* mesh = layer->Mesh();
    mesh->EnableCleanUp(false);

    KW_IoStream::CLocaleScope cLocale;
    EpsImporter importer(this, mesh);
    KW_String token;
    while (ReadEpsToken(&file, token)) {
        importer.Token(token);
        if (progress && size > 0)
            progress(0, (float)file.Tell() / (float)size);
    }
    file.Close();
    mesh->EnableCleanUp(true);

    if (mesh->GetNumPoints() == 0) {
        if (progress)
            progress(1, 1.0f);
        return;
    }

    // Centred on the origin, the larger side spanning the frame height.
    KW_BBox box;
    for (int i = 0; i < mesh->GetNumPoints(); i++)
        box.Include(mesh->GetPoint(i)->fPos);
    const KW_Vector2 offset(-(box.fMin.x + box.fMax.x) / 2.0f, -(box.fMin.y + box.fMax.y) / 2.0f);
    const float extent = std::fmax(box.fMax.x - box.fMin.x, box.fMax.y - box.fMin.y);
    // A drawing that is a single place has no size: it is only centred.
    const float factor = extent > 0.0f && std::isfinite(2.0f / extent) ? 2.0f / extent : 1.0f;
    for (int i = 0; i < mesh->GetNumPoints(); i++) {
        T_Point* p = mesh->GetPoint(i);
        p->fSelected = false;
        const KW_Vector2 placed = (p->fPos + offset) * factor;
        p->SetPos(placed, 0);
        p->fPos = placed;
    }

    TavuLayer* current = fCurrentLayer;
    MeshLayer* added = layer.release();
    if (current && current->Parent())
        current->Parent()->InsertLayer(added, current, true);
    else
        InsertLayer(added, current, true);
    added->ShowConstructionCurves(false);
    SetCurrentLayer(added);
    SetDirty();
    if (progress)
        progress(1, 1.0f);
}
