#pragma once
// Area and point components: they build, take apart, combine and test areas (x, y, width, height in
// grid units), points and point lists. Values are computed when a consumer pulls them, with the
// request's trigger id; a trigger at any input is passed on at once with the same id. The two list
// converters recompute on Init and on triggers and hold their lists, which are never null.

#include <vector>

#include "components/maths/AllBase.h"
#include "core/Inst.h"

// Area from x, y, width and height (54), unnormalised.
class CInstAreaFromFloat : public CInst {
public:
    CInstAreaFromFloat(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAreaFromFloat() override;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    Gdiplus::RectF m_area;
};

// x, y, width and height of an area (130); no area gives 0.
class CInstAreaToFloat : public CInst {
public:
    CInstAreaToFloat(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAreaToFloat() override;
    CString GetName() override;
    CString GetDescription() override;
    float R2L_GetFloat(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// Top-left and bottom-right corners of the normalised area (630).
class CInstAreaToPoints : public CInst {
public:
    CInstAreaToPoints(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAreaToPoints() override;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// The normalised area between two corners (631); never null.
class CInstAreaFromPoints : public CInst {
public:
    CInstAreaFromPoints(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAreaFromPoints() override;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    Gdiplus::RectF m_area;
};

// Centre of an area (632).
class CInstAreaCenterPoint : public CInst {
public:
    CInstAreaCenterPoint(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAreaCenterPoint() override;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// Area of a width and height around a centre (643); one linked size gives a square. Never null.
class CInstAreaAroundPoint : public CInst {
public:
    CInstAreaAroundPoint(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAreaAroundPoint() override;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    Gdiplus::RectF m_area;
};

// The smallest area holding both inputs (133), each an area, a point or a point list; null when
// neither gives a rectangle.
class CInstAreaUnion : public CInstAllBase {
public:
    CInstAreaUnion(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAreaUnion() override;
    CString GetName() override;
    CString GetDescription() override;
    // The base's type data above version 168, else a resolution of all connectors.
    void LoadData(CArchive& ar, short version) override;
    bool CanOutputTakeType(int outputIndex) override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    const CTypeCombinationList& GetTypeCombinations() override;

private:
    // The input's rectangle by its current type; false for nothing.
    bool InputRect(int input, DWORD id, Gdiplus::RectF& rect);

    Gdiplus::RectF m_area;
};

// Point from x and y (389).
class CInstPointFromFloat : public CInst {
public:
    CInstPointFromFloat(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstPointFromFloat() override;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// x and y of a point (390).
class CInstPointToFloat : public CInst {
public:
    CInstPointToFloat(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstPointToFloat() override;
    CString GetName() override;
    CString GetDescription() override;
    float R2L_GetFloat(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// Point list from an x list and a y list, as long as the shorter (242).
class CInstPointArrayFromFloatArray : public CInst {
public:
    CInstPointArrayFromFloatArray(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstPointArrayFromFloatArray() override;
    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    std::vector<Gdiplus::PointF>* R2L_GetPointArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void Recompute(DWORD id);

    std::vector<Gdiplus::PointF> m_points;
};

// x list and y list of a point list (285).
class CInstPointArrayToFloatArray : public CInst {
public:
    CInstPointArrayToFloatArray(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstPointArrayToFloatArray() override;
    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void Recompute(DWORD id);

    std::vector<float> m_x;
    std::vector<float> m_y;
};

// Whether the point lies in the normalised area, edges included (633).
class CInstPointInArea : public CInst {
public:
    CInstPointInArea(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstPointInArea() override;
    CString GetName() override;
    CString GetDescription() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// Whether the point lies in the closed polygon, by the even-odd rule (641).
class CInstPointInPolygon : public CInst {
public:
    CInstPointInPolygon(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstPointInPolygon() override;
    CString GetName() override;
    CString GetDescription() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// Fires outputs 0 to count - 1 of pInst, in order, with the id; missing outputs are skipped.
void FireOutputs(CInst* pInst, DWORD id, int count);
