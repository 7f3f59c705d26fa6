// T_PointGroup: a named set of mesh points (point ids) that the tools can
// select at once. The mesh renumbers the ids when points are deleted.
//
// This holds what the mesh and its topology edits use; the group record of
// the mesh block comes with the mesh block reader and writer.
#ifndef TAVU_LIB_TAVU_T_POINTGROUP_H
#define TAVU_LIB_TAVU_T_POINTGROUP_H

#include "foundation/kw_string.h"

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
