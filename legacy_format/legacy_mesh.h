// The drawing of a vector layer of an older document (format versions 8 to
// 10): points, curves through them, shapes bounded by curve segments and
// named point groups, read from one or more "cMesh" blocks and written as the
// current mesh block.
//
// Records refer to one another by index. The reader never trusts a count to
// size memory (records, references and edges are read one at a time), and at
// the end of each block it checks that every curve's point and every point's
// curve reference name existing records that agree with each other; a block
// that fails the check is refused, so the clean-up's renumbering never
// indexes outside its lists. Shape edges and point group entries out of range
// are dropped by the clean-up itself.
#ifndef TAVU_LEGACY_FORMAT_LEGACY_MESH_H
#define TAVU_LEGACY_FORMAT_LEGACY_MESH_H

#include <memory>
#include <string>
#include <vector>

#include "legacy_format/legacy_channels.h"

namespace tavu_v4 {

class T_Mesh;

// A shape effect of an older document; the kinds are in CreateShapeStyleByType.
class T_ShapeStyle {
public:
    virtual ~T_ShapeStyle() = default;
    virtual int StyleType() const = 0;
    virtual bool ReadOld(KW_FileStream* stream) = 0;
    virtual void WriteCurrentFormat(KW_IoStream* stream) = 0;
    virtual int AnimDuration() const = 0;
};

// The effect of a stored type id, or null for an unknown id.
std::unique_ptr<T_ShapeStyle> CreateShapeStyleByType(int type);

struct CurveRef {
    int curve;
    int position;
};

class T_Point {
public:
    bool ReadOld(KW_FileStream* stream, bool withSelection, int curveOffset);
    void WriteCurrentFormat(KW_IoStream* stream, bool withSelection);

    bool fSelected = false;
    AnimVec2 fPosition;
    float fWidth = -1.0f;
    int fParentBone = -1;
    std::vector<CurveRef> fCurves;
};

class T_Curve {
public:
    bool ReadOld(KW_FileStream* stream, bool withSelection, int pointOffset);
    void WriteCurrentFormat(KW_IoStream* stream);
    int CountPoints() const { return (int)fPoints.size(); }

    bool fClosed = false;
    std::vector<int> fPoints;
    std::vector<std::unique_ptr<AnimVal>> fCurvature;
};

struct ShapeEdge {
    int curve;
    int segment;
};

class T_Shape {
public:
    static constexpr int kEffectSlots = 3;

    T_Shape();
    bool ReadOld(KW_FileStream* stream, bool withSelection, int curveOffset);
    void WriteCurrentFormat(KW_IoStream* stream, bool withSelection);
    // Drops every edge whose curve or segment lies outside the mesh.
    void ValidateEdges();
    int CountEdges() const { return (int)fEdges.size(); }
    const ShapeEdge& GetEdge(int i) const { return fEdges[i]; }
    int AnimDuration() const;

    bool fSelected = false;
    std::string fName;
    bool fHasFill = true;
    AnimColor fFillColor;
    float fLineWidth = 0.0f;
    AnimColor fLineColor;
    std::unique_ptr<T_ShapeStyle> fEffects[kEffectSlots];
    T_Mesh* fMesh = nullptr;
    std::vector<ShapeEdge> fEdges;
};

class T_PointGroup {
public:
    bool ReadOld(KW_FileStream* stream, int pointOffset);
    void WriteCurrentFormat(KW_IoStream* stream);

    std::string fName;
    std::vector<int> fPoints;
};

class T_Mesh {
public:
    T_Mesh() = default;
    T_Mesh(const T_Mesh&) = delete;
    T_Mesh& operator=(const T_Mesh&) = delete;

    bool ReadOld(KW_FileStream* stream);
    void WriteCurrentFormat(KW_IoStream* stream, bool withSelection);
    void Empty();
    void CleanUp();

    int CountPoints() const { return (int)fPoints.size(); }
    int CountCurves() const { return (int)fCurves.size(); }
    int CountShapes() const { return (int)fShapes.size(); }
    int CountGroups() const { return (int)fGroups.size(); }
    const T_Point& Point(int i) const { return *fPoints[i]; }
    const T_Curve& Curve(int i) const { return *fCurves[i]; }
    const T_Shape& Shape(int i) const { return *fShapes[i]; }
    const T_PointGroup& Group(int i) const { return *fGroups[i]; }
    // The latest key frame of every channel of the drawing.
    int AnimDuration() const;

private:
    // Whether every curve point and point curve reference names an existing
    // record and the two sides agree.
    bool ReferencesAgree() const;
    void DeleteUnusedPoints();
    // The entries of a point group after the points of deleted (original
    // indexes, ascending) went one by one.
    static void RenumberGroup(const std::vector<int>& deleted, const std::vector<size_t>& runStart,
                              const std::vector<size_t>& runEnd, std::vector<int>* entries);
    void DeleteShortCurves();

    std::vector<std::unique_ptr<T_Point>> fPoints;
    std::vector<std::unique_ptr<T_Curve>> fCurves;
    std::vector<std::unique_ptr<T_Shape>> fShapes;
    std::vector<std::unique_ptr<T_PointGroup>> fGroups;
};

} // namespace tavu_v4

#endif
