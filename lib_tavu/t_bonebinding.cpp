// Binding of points to the bones of a skeleton: every bone pulls a point with
// a weight that falls off with the point's distance to the bone in the rest
// pose, and the point moves to the weighted sum of its positions under each
// bone's point matrix.
#include <cmath>

#include "foundation/kw_interp.h"
#include "lib_tavu/t_skeleton.h"

namespace {

const float kTiny = 1e-6f;
const float kFar = 1000000.0f;
// Step along x that tells the direction in which the warp turns a point's
// neighbourhood.
const float kProbeStep = 0.001f;

KW_Vector2 Mapped(const KW_Matrix& m, const KW_Vector2& p)
{
    KW_Vector2 v = p;
    m.Transform(v);
    return v;
}

} // namespace

void T_Skeleton::WeightedWarp(KW_Vector2 point, KW_Vector2* out)
{
    if (fNumBones <= 0)
        return;

    // Modes other than region binding weigh as flexible binding.
    bool region = fBindingMode == REGION_BINDING;
    float total = 0.0f;
    int nearestRegion = -1;
    float nearestEdge = kFar;
    for (int i = 0; i < fNumBones; i++) {
        T_Bone* b = fBones[i];
        float d = DistanceToBone(i, point);
        float w = 0.0f;
        if (region) {
            float r = 0.5f * b->fLength * b->fStrength;
            if (d > r - kTiny) {
                if (d - r < nearestEdge) {
                    nearestEdge = d - r;
                    nearestRegion = i;
                }
            } else if (std::fabs(r) >= kTiny) {
                w = SmoothStepLerp(d / r, 1.0f, 0.0f);
            }
        } else if (std::fabs(b->fStrength) >= kTiny) {
            float q = d / b->fStrength;
            q *= q;
            w = b->fLength / (1.0f + 1000.0f * q * q);
        }
        b->fWeight = w;
        total += w;
    }

    if (region && total < kTiny) {
        // Outside every region: follow the bone whose region edge is nearest.
        *out = nearestRegion >= 0 ? Mapped(fBones[nearestRegion]->fPtMatrix, point) : point;
        return;
    }
    if (std::fabs(total) < kTiny) {
        // No bone pulls (every strength or length is 0): the point stays.
        *out = point;
        return;
    }
    KW_Vector2 sum(0.0f, 0.0f);
    for (int i = 0; i < fNumBones; i++) {
        T_Bone* b = fBones[i];
        b->fWeight /= total;
        sum += Mapped(b->fPtMatrix, point) * b->fWeight;
    }
    *out = sum;
}

void T_Skeleton::WarpPoint(KW_Vector2& point)
{
    WeightedWarp(point, &point);
}

void T_Skeleton::BuildWarpMatrix(KW_Vector2 point, KW_Matrix* out)
{
    KW_Vector2 a = point;
    WeightedWarp(point, &a);
    KW_Vector2 probe(point.x + kProbeStep, point.y);
    KW_Vector2 b = probe;
    WeightedWarp(probe, &b);
    float theta = std::atan2(b.y - a.y, b.x - a.x);

    // Acts as: translate by -P, rotate by theta, translate by P, translate
    // by A - P; built in the reverse order.
    out->Identity();
    out->Translate(a.x - point.x, a.y - point.y, 0.0f);
    out->Translate(point.x, point.y, 0.0f);
    out->Rotate(2, theta);
    out->Translate(-point.x, -point.y, 0.0f);
}
