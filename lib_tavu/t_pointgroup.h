// T_PointGroup: a named set of mesh points (point ids) that the tools can
// select at once. The mesh renumbers the ids when points are deleted.
#ifndef TAVU_LIB_TAVU_T_POINTGROUP_H
#define TAVU_LIB_TAVU_T_POINTGROUP_H

#include "foundation/kw_string.h"

class KW_IoStream;
class T_Mesh;
class T_Point;

class T_PointGroup {
public:
    T_PointGroup();
    ~T_PointGroup();

    T_PointGroup(const T_PointGroup&) = delete;
    T_PointGroup& operator=(const T_PointGroup&) = delete;

    // scripts: Name
    const char* GroupName() const { return fName.Text(); }
    // scripts: CountPoints
    int GetNumPoints() const { return fNumPoints; }
    // The mesh point of stored id i (the mesh reports a stale id itself);
    // outside the group a console message and null.
    T_Point* GetPoint(int i);
    bool ContainsPoint(int id) const;
    // Appends an id; the array becomes one entry longer.
    void AddPoint(int id);

    // Raw access (no message): the stored id i, -1 outside.
    int PointID(int i) const;

    // The group record of the mesh block; pointOffset is added to every
    // point id read. Read empties the group first.
    bool Read(KW_IoStream* stream, int pointOffset);
    void Write(KW_IoStream* stream);

    T_Mesh* fMesh; // not owned

private:
    friend class T_Mesh;

    // Removes the first occurrence of id; every stored id above it drops by one.
    void RemovePointID(int id);

    KW_String fName;
    int fNumPoints;
    int* fPoints;
};

#endif
