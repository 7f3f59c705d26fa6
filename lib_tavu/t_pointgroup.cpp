#include "lib_tavu/t_pointgroup.h"

#include "foundation/kw_services.h"
#include "lib_tavu/t_mesh.h"

T_PointGroup::T_PointGroup() : fMesh(nullptr), fNumPoints(0), fPoints(nullptr) {}

T_PointGroup::~T_PointGroup()
{
    delete[] fPoints;
}

T_Point* T_PointGroup::GetPoint(int i)
{
    if (i < 0 || i >= fNumPoints) {
        KW_GetServices().ConsolePrintError("T_PointGroup:Point - out of range");
        return nullptr;
    }
    return fMesh ? fMesh->GetPoint(fPoints[i]) : nullptr;
}

bool T_PointGroup::ContainsPoint(int id) const
{
    for (int i = 0; i < fNumPoints; i++) {
        if (fPoints[i] == id)
            return true;
    }
    return false;
}

void T_PointGroup::AddPoint(int id)
{
    int* points = new int[fNumPoints + 1];
    for (int i = 0; i < fNumPoints; i++)
        points[i] = fPoints[i];
    points[fNumPoints] = id;
    delete[] fPoints;
    fPoints = points;
    fNumPoints++;
}

int T_PointGroup::PointID(int i) const
{
    return i >= 0 && i < fNumPoints ? fPoints[i] : -1;
}

void T_PointGroup::RemovePointID(int id)
{
    int at = -1;
    for (int i = 0; i < fNumPoints; i++) {
        if (fPoints[i] == id) {
            at = i;
            break;
        }
    }
    if (at >= 0) {
        for (int i = at; i < fNumPoints - 1; i++)
            fPoints[i] = fPoints[i + 1];
        fNumPoints--;
        if (fNumPoints == 0) {
            delete[] fPoints;
            fPoints = nullptr;
        }
    }
    for (int i = 0; i < fNumPoints; i++) {
        if (fPoints[i] > id)
            fPoints[i]--;
    }
}
