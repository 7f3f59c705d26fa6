#include "lib_tavu/t_mesh3d.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/kw_iostream.h"
#include "foundation/kw_namedfile.h"
#include "foundation/kw_services.h"
#include "graphics/kw_image_size.h"
#include "lib_tavu/defaultstyleshape.h"
#include "lib_tavu/loadbounds.h"
#include "lib_tavu/t_shape.h"
#include "ui/core/kw_settings_prefs.h"

namespace {

const char* const kCodeFile = "lib_tavu/t_mesh3d";

// Read checks of the mesh block.
enum {
    kCheckEnd = 158,
    kCheckDefaultColor = 170,
    kCheckEdgeColor = 171,
    kCheckClockwise = 172,
    kCheckPointCount = 176,
    kCheckPoint = 180,
    kCheckTextureCount = 188,
    kCheckTexturePoint = 192,
    kCheckMaterialCount = 200,
    kCheckMaterial = 206,
    kCheckFaceCount = 213,
    kCheckFace = 219
};

// The importers read lines of up to this many characters; longer lines go
// on as the next line.
const int kImportLineLength = 254;

void OutOfRange(const char* operation)
{
    KW_String text("T_Mesh3D::");
    text.Append(operation);
    text.Append(" - out of range");
    KW_GetServices().ConsolePrintError(text.Text());
}

// Removing entry removed of a list: a slot naming it becomes -1, slots
// above it move down.
int RenumberAfterRemove(int slot, int removed)
{
    if (slot == removed)
        return -1;
    return slot > removed ? slot - 1 : slot;
}

// One line of a text file with the CR and LF removed; false at the end.
bool ReadImportLine(std::FILE* f, char* line)
{
    if (!std::fgets(line, kImportLineLength + 1, f))
        return false;
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = 0;
    return true;
}

// The keyword (text before the first blank) and the text after that
// blank; false for a line without a blank.
bool SplitKeyword(const KW_String& line, KW_String& keyword, KW_String& rest)
{
    const int blank = line.FindChar(' ');
    if (blank < 0)
        return false;
    keyword = line.Left(blank);
    rest = line.Mid(blank + 1, line.Length());
    return true;
}

// The next line of the file that has a keyword (an empty line or one
// without a blank is passed over), trimmed and split; model files read
// tabs as blanks. False at the end.
bool ReadKeywordLine(std::FILE* f, char* buffer, bool tabsAsBlanks, KW_String& line, KW_String& keyword,
                     KW_String& rest)
{
    while (ReadImportLine(f, buffer)) {
        if (std::strlen(buffer) <= 1)
            continue;
        if (tabsAsBlanks) {
            for (char* c = buffer; *c; c++)
                if (*c == '\t')
                    *c = ' ';
        }
        line.Set(buffer);
        line.TrimLeft();
        line.TrimRight();
        if (SplitKeyword(line, keyword, rest))
            return true;
    }
    return false;
}

using FileHandle = KW_StdioFile;

// Larger model and material files are not read.
const int64_t kMaxImportFileBytes = 256 * 1024 * 1024;

// Opens a file for the importers. Only regular files are read: a name in a
// file could point at a device or a pipe, whose reading would never end.
FileHandle OpenImportFile(const char* path)
{
    KW_NamedFile named = KW_OpenNamedFile(path, kMaxImportFileBytes);
    KW_ReportRefusedFile("Model file", path, named.status);
    return std::move(named.file);
}

// A file name from an OBJ or MTL file: the name itself when a file of that
// name opens, else the name joined to the folder of the file naming it.
KW_Path ResolveReferencedFile(const KW_String& name, const char* referringFile)
{
    // A name that exists is kept even when it will be refused, so that the
    // refusal is reported.
    if (KW_CheckNamedFile(name.Text(), kMaxImportFileBytes) != KW_NamedFileStatus::kMissing)
        return KW_Path(name);
    KW_Path joined = KW_Path(referringFile).Parent();
    joined.Append(name);
    return joined;
}

// A decimal integer at the start of text (after blanks), saturated to the
// range of int; false when there are no digits.
bool ScanIndex(const char* text, int& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    out = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : (int)v);
    return true;
}

// One less, saturating at the bottom.
int OneLess(int v)
{
    return v == INT_MIN ? INT_MIN : v - 1;
}

// A colour component 0..1 as a byte: times 255, rounded half away from
// zero, its low 8 bits (the product saturated to int first).
uint8_t ColorByte(float v)
{
    const float p = v * 255.0f;
    if (!(p == p))
        return 0;
    long long r;
    if (p >= 2147483647.0f)
        r = INT_MAX;
    else if (p <= -2147483648.0f)
        r = INT_MIN;
    else
        r = p > 0.0f ? (long long)(p + 0.5f) : -(long long)(0.5f - p);
    return (uint8_t)(r & 0xFF);
}

} // namespace

// ---------------------------------------------------------------------------
// Faces and materials

int T_Face3D::P(int k) const
{
    switch (k) {
    case 0:
        return p1;
    case 1:
        return p2;
    case 2:
        return p3;
    case 3:
        return p4;
    default:
        return -1;
    }
}

int T_Face3D::T(int k) const
{
    switch (k) {
    case 0:
        return t1;
    case 1:
        return t2;
    case 2:
        return t3;
    case 3:
        return t4;
    default:
        return -1;
    }
}

void T_Face3D::SetP(int k, int value)
{
    switch (k) {
    case 0:
        p1 = value;
        break;
    case 1:
        p2 = value;
        break;
    case 2:
        p3 = value;
        break;
    case 3:
        p4 = value;
        break;
    default:
        break;
    }
}

void T_Face3D::SetT(int k, int value)
{
    switch (k) {
    case 0:
        t1 = value;
        break;
    case 1:
        t2 = value;
        break;
    case 2:
        t3 = value;
        break;
    case 3:
        t4 = value;
        break;
    default:
        break;
    }
}

T_Material3D::T_Material3D() : color(MakeColor(255, 255, 255, 255)) {}

bool T_Material3D::Read(KW_IoStream* s)
{
    KW_String path;
    if (!s->ReadQuoted(name) || !s->ReadColor(color) || !s->ReadPath(path))
        return false;
    texturePath = path;
    return true;
}

void T_Material3D::Write(KW_IoStream* s)
{
    s->WriteQuoted(name.Text());
    s->WriteSpace();
    s->WriteColor(color);
    s->WriteSpace();
    s->WritePath(texturePath.Text());
}

// ---------------------------------------------------------------------------
// The mesh

T_Mesh3D::T_Mesh3D()
{
    // The colours new shapes get: those of the style palette's defaults
    // once it exists, else the preferences.
    if (DefaultStyleShape != nullptr) {
        fDefaultColor = DefaultStyleShape->fMyStyle.fFillCol.value;
        fEdgeColor = DefaultStyleShape->fMyStyle.fLineCol.value;
    } else {
        fDefaultColor = gPrefs.TavuColFill;
        fEdgeColor = gPrefs.TavuColLine;
    }
    fDefaultColor.a = 255;
    fEdgeColor.a = 255;
}

T_Mesh3D::~T_Mesh3D()
{
    Empty();
}

void T_Mesh3D::Empty()
{
    fGeneration.Advance();
    for (int i = 0; i < fPoints.CountItems(); i++)
        delete static_cast<KW_Vector3*>(fPoints.GetItem(i));
    fPoints.RemoveAllItems();
    for (int i = 0; i < fTexturePoints.CountItems(); i++)
        delete static_cast<KW_Vector2*>(fTexturePoints.GetItem(i));
    fTexturePoints.RemoveAllItems();
    for (int i = 0; i < fMaterials.CountItems(); i++)
        delete static_cast<T_Material3D*>(fMaterials.GetItem(i));
    fMaterials.RemoveAllItems();
    for (int i = 0; i < fFaces.CountItems(); i++)
        delete static_cast<T_Face3D*>(fFaces.GetItem(i));
    fFaces.RemoveAllItems();
}

KW_Vector3 T_Mesh3D::Point(int i) const
{
    if (i < 0 || i >= fPoints.CountItems()) {
        OutOfRange("Point");
        return KW_Vector3(0.0f, 0.0f, 0.0f);
    }
    return *static_cast<KW_Vector3*>(fPoints.GetItem(i));
}

void T_Mesh3D::AddPoint(KW_Vector3 p)
{
    fPoints.AddItem(new KW_Vector3(p));
}

void T_Mesh3D::SetPoint(int i, KW_Vector3 p)
{
    if (i < 0 || i >= fPoints.CountItems()) {
        OutOfRange("SetPoint");
        return;
    }
    *static_cast<KW_Vector3*>(fPoints.GetItem(i)) = p;
}

void T_Mesh3D::RemovePoint(int i)
{
    if (i < 0 || i >= fPoints.CountItems())
        return;
    fGeneration.Advance();
    delete static_cast<KW_Vector3*>(fPoints.RemoveItem(i));
    for (int f = 0; f < fFaces.CountItems(); f++) {
        T_Face3D* face = Face(f);
        for (int k = 0; k < 4; k++)
            face->SetP(k, RenumberAfterRemove(face->P(k), i));
    }
}

KW_Vector2 T_Mesh3D::TexturePoint(int i) const
{
    if (i < 0 || i >= fTexturePoints.CountItems())
        return KW_Vector2(0.0f, 0.0f);
    return *static_cast<KW_Vector2*>(fTexturePoints.GetItem(i));
}

void T_Mesh3D::AddTexturePoint(KW_Vector2 t)
{
    fTexturePoints.AddItem(new KW_Vector2(t));
}

void T_Mesh3D::RemoveTexturePoint(int i)
{
    if (i < 0 || i >= fTexturePoints.CountItems())
        return;
    fGeneration.Advance();
    delete static_cast<KW_Vector2*>(fTexturePoints.RemoveItem(i));
    for (int f = 0; f < fFaces.CountItems(); f++) {
        T_Face3D* face = Face(f);
        for (int k = 0; k < 4; k++)
            face->SetT(k, RenumberAfterRemove(face->T(k), i));
    }
}

T_Material3D* T_Mesh3D::Material(int i) const
{
    if (i < 0 || i >= fMaterials.CountItems()) {
        OutOfRange("Material");
        return nullptr;
    }
    return static_cast<T_Material3D*>(fMaterials.GetItem(i));
}

void T_Mesh3D::AddMaterial(T_Material3D* material)
{
    if (material)
        fMaterials.AddItem(material);
}

T_Material3D* T_Mesh3D::CreateNewMaterial()
{
    T_Material3D* m = new T_Material3D();
    m->color = fDefaultColor;
    fMaterials.AddItem(m);
    fCurMaterial = fMaterials.CountItems() - 1;
    return m;
}

void T_Mesh3D::RemoveMaterial(int i)
{
    if (i < 0 || i >= fMaterials.CountItems())
        return;
    fGeneration.Advance();
    delete static_cast<T_Material3D*>(fMaterials.RemoveItem(i));
    for (int f = 0; f < fFaces.CountItems(); f++) {
        T_Face3D* face = Face(f);
        face->matID = RenumberAfterRemove(face->matID, i);
    }
}

int T_Mesh3D::FindMaterial(const char* name) const
{
    for (int i = 0; i < fMaterials.CountItems(); i++)
        if (static_cast<T_Material3D*>(fMaterials.GetItem(i))->name == name)
            return i;
    return -1;
}

T_Face3D* T_Mesh3D::Face(int i) const
{
    if (i < 0 || i >= fFaces.CountItems()) {
        OutOfRange("Face");
        return nullptr;
    }
    return static_cast<T_Face3D*>(fFaces.GetItem(i));
}

void T_Mesh3D::AddFace(int a, int b, int c)
{
    AddFace(a, b, c, -1);
    if (fPoints.CountItems() > 0) {
        T_Face3D* face = static_cast<T_Face3D*>(fFaces.GetItem(fFaces.CountItems() - 1));
        face->numP = 3;
        face->p4 = -1;
    }
}

void T_Mesh3D::AddFace(int a, int b, int c, int d)
{
    const int n = fPoints.CountItems();
    if (n == 0)
        return;
    auto clampIndex = [n](int v) { return v < 0 ? 0 : (v >= n ? n - 1 : v); };
    T_Face3D* face = new T_Face3D();
    face->numP = 4;
    face->p1 = clampIndex(a);
    face->p2 = clampIndex(b);
    face->p3 = clampIndex(c);
    face->p4 = clampIndex(d);
    face->matID = fCurMaterial;
    fFaces.AddItem(face);
}

void T_Mesh3D::AddFace(T_Face3D* face)
{
    if (face)
        fFaces.AddItem(face);
}

void T_Mesh3D::RemoveFace(int i)
{
    if (i < 0 || i >= fFaces.CountItems())
        return;
    fGeneration.Advance();
    delete static_cast<T_Face3D*>(fFaces.RemoveItem(i));
}

void T_Mesh3D::ScaleToRadius(float radius)
{
    const int n = fPoints.CountItems();
    if (n == 0)
        return;
    KW_BBox box;
    for (int i = 0; i < n; i++)
        box.Include(*static_cast<KW_Vector3*>(fPoints.GetItem(i)));
    const KW_Vector3 centre((box.fMin.x + box.fMax.x) / 2.0f, (box.fMin.y + box.fMax.y) / 2.0f,
                            (box.fMin.z + box.fMax.z) / 2.0f);
    const float extent =
        std::fmax(box.fMax.x - box.fMin.x, std::fmax(box.fMax.y - box.fMin.y, box.fMax.z - box.fMin.z));
    // Coinciding points have no size to scale: they are only centred.
    const float factor = extent > 0.0f && std::isfinite(extent) ? 2.0f * radius / extent : 1.0f;
    for (int i = 0; i < n; i++) {
        KW_Vector3* p = static_cast<KW_Vector3*>(fPoints.GetItem(i));
        p->Set((p->x - centre.x) * factor, (p->y - centre.y) * factor, (p->z - centre.z) * factor);
    }
}

// ---------------------------------------------------------------------------
// OBJ and MTL import

void T_Mesh3D::StoreImportedFace(T_Face3D face, int material)
{
    // The file counts from 1: every slot moves down by one, so empty slots
    // hold -2.
    for (int k = 0; k < 4; k++) {
        face.SetP(k, OneLess(face.P(k)));
        face.SetT(k, OneLess(face.T(k)));
    }
    face.matID = material;
    fFaces.AddItem(new T_Face3D(face));
}

void T_Mesh3D::ImportFaceLine(const char* list, int material)
{
    T_Face3D face;
    const char* p = list;
    for (;;) {
        while (*p == ' ')
            p++;
        if (!*p)
            break;
        const char* tokenEnd = std::strchr(p, ' ');
        if (!tokenEnd)
            tokenEnd = p + std::strlen(p);
        const KW_String token = KW_String(p).Left((int)(tokenEnd - p));
        p = tokenEnd;

        const int k = face.numP;
        int index;
        if (!ScanIndex(token.Text(), index))
            break;
        face.SetP(k, index);
        const int slash = token.FindChar('/');
        if (slash >= 0 && ScanIndex(token.Text() + slash + 1, index))
            face.SetT(k, index);
        face.numP = k + 1;
        if (face.numP == 4) {
            StoreImportedFace(face, material);
            // The polygon goes on as a fan around its first vertex.
            T_Face3D next;
            next.numP = 2;
            next.p1 = face.p1;
            next.t1 = face.t1;
            next.p2 = face.p4;
            next.t2 = face.t4;
            face = next;
        }
    }
    if (face.numP >= 3)
        StoreImportedFace(face, material);
}

void T_Mesh3D::ImportOBJ(const char* path)
{
    FileHandle f = OpenImportFile(path);
    if (!f)
        return;
    Empty();
    KW_IoStream::CLocaleScope cLocale;
    int material = -1;
    char buffer[kImportLineLength + 1];
    KW_String line, keyword, rest;
    while (ReadKeywordLine(f.get(), buffer, true, line, keyword, rest)) {

        if (keyword == "v") {
            float x, y, z;
            if (std::sscanf(line.Text(), "%*c %f %f %f", &x, &y, &z) == 3)
                AddPoint(KW_Vector3(x, y, z));
        } else if (keyword == "vt") {
            float u, v;
            if (std::sscanf(line.Text(), "%*s %f %f", &u, &v) == 2)
                AddTexturePoint(KW_Vector2(u, 1.0f - v));
        } else if (keyword == "f") {
            KW_String list(line.Text() + 1);
            list.TrimLeft();
            list.TrimRight();
            ImportFaceLine(list.Text(), material);
        } else if (keyword == "mtllib") {
            ImportMTL(ResolveReferencedFile(rest, path).Text());
        } else if (keyword == "usemtl") {
            const int found = FindMaterial(rest.Text());
            if (found >= 0)
                material = found;
        }
    }
}

void T_Mesh3D::ImportMTL(const char* path)
{
    FileHandle f = OpenImportFile(path);
    if (!f)
        return;
    KW_IoStream::CLocaleScope cLocale;
    T_Material3D* current = nullptr;
    char buffer[kImportLineLength + 1];
    KW_String line, keyword, rest;
    while (ReadKeywordLine(f.get(), buffer, false, line, keyword, rest)) {

        if (keyword == "newmtl") {
            current = new T_Material3D();
            current->name = rest;
            fMaterials.AddItem(current);
        } else if (keyword == "Kd" && current) {
            float r, g, b;
            if (std::sscanf(line.Text(), "%*s %f %f %f", &r, &g, &b) == 3)
                current->color = MakeColor(ColorByte(r), ColorByte(g), ColorByte(b), 255);
        } else if (keyword == "map_Kd" && current) {
            current->texturePath = ResolveReferencedFile(rest, path);
        }
    }
}

// ---------------------------------------------------------------------------
// What an import makes

namespace {

// What an import holds per item at the most: the item, allocated on its
// own, and its slot in the list, which doubles as it grows (up to twice
// the items, three times while it is copied to grow). A point also has its
// place among the projected points the layer keeps for drawing. A material
// holds its name and texture path besides (their bytes counted apart).
const int64_t kImportedPointBytes = 96;
const int64_t kImportedTexturePointBytes = 64;
const int64_t kImportedFaceBytes = 104;
const int64_t kImportedMaterialBytes = 448;

// The faces ImportFaceLine makes of the list: its first four indexes make
// one, and every two after them another (a fan); three left at the end make
// the last.
int64_t CountFaces(const char* list)
{
    int64_t faces = 0;
    int slots = 0;
    const char* p = list;
    for (;;) {
        while (*p == ' ')
            p++;
        int index = 0;
        if (!*p || !ScanIndex(p, index))
            break;
        const char* tokenEnd = std::strchr(p, ' ');
        p = tokenEnd != nullptr ? tokenEnd : p + std::strlen(p);
        if (++slots == 4) {
            faces++;
            slots = 2;
        }
    }
    return slots >= 3 ? faces + 1 : faces;
}

// The bytes of the materials ImportMTL adds from the file, with the
// textures the layer decodes for them (the last map_Kd of each), counted
// onto bytes until they pass most.
void CountMTL(const char* path, int64_t most, int64_t& bytes)
{
    KW_NamedFile named = KW_OpenNamedFile(path, kMaxImportFileBytes);
    if (named.status != KW_NamedFileStatus::kOpened)
        return;
    char buffer[kImportLineLength + 1];
    KW_String line, keyword, rest;
    bool material = false;
    KW_Path texture;
    auto addTexture = [&]() {
        if (!texture.IsEmpty())
            bytes += KW_ImageLoadBytes(texture.Text());
        texture = KW_Path();
    };
    while (bytes <= most && ReadKeywordLine(named.file.get(), buffer, false, line, keyword, rest)) {
        if (keyword == "newmtl") {
            addTexture();
            material = true;
            bytes += kImportedMaterialBytes + rest.Length();
        } else if (keyword == "map_Kd" && material) {
            texture = ResolveReferencedFile(rest, path);
            bytes += texture.Length();
        }
    }
    addTexture();
}

} // namespace

int64_t OBJImportBytes(const char* path, int64_t most)
{
    KW_NamedFile named = KW_OpenNamedFile(path, kMaxImportFileBytes);
    if (named.status != KW_NamedFileStatus::kOpened)
        return 0;
    // Every point, texture point and face line counts, whether its numbers
    // read or not; each MTL file named is counted as often as it is named,
    // as it is read.
    int64_t bytes = 0;
    char buffer[kImportLineLength + 1];
    KW_String line, keyword, rest;
    while (bytes <= most && ReadKeywordLine(named.file.get(), buffer, true, line, keyword, rest)) {
        if (keyword == "v") {
            bytes += kImportedPointBytes;
        } else if (keyword == "vt") {
            bytes += kImportedTexturePointBytes;
        } else if (keyword == "f") {
            KW_String list(line.Text() + 1);
            list.TrimLeft();
            list.TrimRight();
            bytes += CountFaces(list.Text()) * kImportedFaceBytes;
        } else if (keyword == "mtllib") {
            CountMTL(ResolveReferencedFile(rest, path).Text(), most, bytes);
        }
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// The mesh block

void T_Mesh3D::Write(KW_IoStream* s, bool withGeometry)
{
    auto beginLine = [s](const char* keyword) {
        s->WriteIndent();
        s->Write(keyword);
    };
    s->WriteIndent();
    s->Write("[");
    s->WriteNewline();
    s->Indent();
    beginLine("default_color ");
    s->WriteColor(fDefaultColor);
    s->WriteNewline();
    beginLine("edge_color ");
    s->WriteColor(fEdgeColor);
    s->WriteNewline();
    beginLine("clockwise ");
    s->WriteBool(fClockwise);
    s->WriteNewline();
    if (withGeometry) {
        beginLine("points ");
        s->WriteInt(CountPoints());
        s->WriteNewline();
        s->Indent();
        for (int i = 0; i < CountPoints(); i++) {
            s->WriteIndent();
            s->WriteVector3(*static_cast<KW_Vector3*>(fPoints.GetItem(i)));
            s->WriteNewline();
        }
        s->Unindent();
        beginLine("texture_points ");
        s->WriteInt(CountTexturePoints());
        s->WriteNewline();
        s->Indent();
        for (int i = 0; i < CountTexturePoints(); i++) {
            s->WriteIndent();
            s->WriteVector2(*static_cast<KW_Vector2*>(fTexturePoints.GetItem(i)));
            s->WriteNewline();
        }
        s->Unindent();
        beginLine("materials ");
        s->WriteInt(CountMaterials());
        s->WriteNewline();
        s->Indent();
        for (int i = 0; i < CountMaterials(); i++) {
            s->WriteIndent();
            static_cast<T_Material3D*>(fMaterials.GetItem(i))->Write(s);
            s->WriteNewline();
        }
        s->Unindent();
        beginLine("faces ");
        s->WriteInt(CountFaces());
        s->WriteNewline();
        s->Indent();
        for (int i = 0; i < CountFaces(); i++) {
            const T_Face3D* f = static_cast<T_Face3D*>(fFaces.GetItem(i));
            const int values[10] = {f->numP, f->p1, f->p2, f->p3, f->p4,
                                    f->t1,   f->t2, f->t3, f->t4, f->matID};
            s->WriteIndent();
            for (int k = 0; k < 10; k++) {
                if (k > 0)
                    s->WriteSpace();
                s->WriteInt(values[k]);
            }
            s->WriteNewline();
        }
        s->Unindent();
    }
    s->Unindent();
    s->WriteIndent();
    s->Write("]");
    s->WriteNewline();
}

bool T_Mesh3D::Read(KW_IoStream* s)
{
    Empty();
    KW_String token;
    auto fail = [s](int check) {
        s->SetReadError(kCodeFile, check);
        return false;
    };
    // The entries are appended one by one: a count larger than the data
    // fails at the end of the data instead of reserving memory for it.
    auto readCount = [s](int32_t& n) { return s->ReadInt(n) && n >= 0; };
    for (;;) {
        if (!s->ReadToken(token))
            return fail(kCheckEnd);
        if (token == "[")
            continue;
        if (token == "]" || token.IsEmpty())
            return true;
        if (token.CharAt(0) == '#') {
            s->SkipLine();
            continue;
        }
        int32_t n = 0;
        if (token == "default_color") {
            if (!s->ReadColor(fDefaultColor))
                return fail(kCheckDefaultColor);
        } else if (token == "edge_color") {
            if (!s->ReadColor(fEdgeColor))
                return fail(kCheckEdgeColor);
        } else if (token == "clockwise") {
            if (!s->ReadBool(fClockwise))
                return fail(kCheckClockwise);
        } else if (token == "points") {
            if (!readCount(n))
                return fail(kCheckPointCount);
            for (int32_t i = 0; i < n; i++) {
                KW_Vector3 p;
                if (!s->ReadVector3(p))
                    return fail(kCheckPoint);
                AddPoint(p);
            }
        } else if (token == "texture_points") {
            if (!readCount(n))
                return fail(kCheckTextureCount);
            for (int32_t i = 0; i < n; i++) {
                KW_Vector2 t;
                if (!s->ReadVector2(t))
                    return fail(kCheckTexturePoint);
                AddTexturePoint(t);
            }
        } else if (token == "materials") {
            if (!readCount(n))
                return fail(kCheckMaterialCount);
            for (int32_t i = 0; i < n; i++) {
                std::unique_ptr<T_Material3D> m(new T_Material3D());
                if (!m->Read(s))
                    return fail(kCheckMaterial);
                fMaterials.AddItem(m.release());
            }
        } else if (token == "faces") {
            if (!readCount(n))
                return fail(kCheckFaceCount);
            for (int32_t i = 0; i < n; i++) {
                int32_t v[10];
                for (int k = 0; k < 10; k++)
                    if (!s->ReadInt(v[k]))
                        return fail(kCheckFace);
                T_Face3D* f = new T_Face3D();
                f->numP = v[0];
                f->p1 = v[1];
                f->p2 = v[2];
                f->p3 = v[3];
                f->p4 = v[4];
                f->t1 = v[5];
                f->t2 = v[6];
                f->t3 = v[7];
                f->t4 = v[8];
                f->matID = v[9];
                fFaces.AddItem(f);
            }
        } else {
            s->SetUnknownKeyword(token.Text());
            return false;
        }
    }
}
