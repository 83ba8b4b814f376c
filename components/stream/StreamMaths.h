#pragma once
// Lane-wise stream maths, comparison and cosine. One maths class per precision serves eleven
// operations and one comparison class five predicates: the type id the component is created with
// picks the template and the cache-key suffix; older float ids build (and save) as their current id.
// Comparisons give four 32-bit lane masks. The cosine reads the 65,536-entry table without
// interpolation (the input is a phase in cycles). No cells: nothing per instance but connectors.
//
// Constructed on the main thread; their code runs on the audio thread.

#include "components/stream/StreamFrame.h"

// 15, 20, 38, 78, 85, 86, 294 to 298, 307, 308, 1133, 1135, 1137.
class CInstStreamMath : public CInstStreamFrame {
public:
    CInstStreamMath(WORD typeId, CInstCustom* pParent, const float* pPosition);
    // The id whose descriptor a created id uses (78 -> 20, 296 -> 294, 297 -> 295, 298 -> 15,
    // 307 -> 86, 308 -> 85); others map to themselves.
    static WORD GetBuiltAsId(WORD askedId);
    // "CInstStreamMath" and the operation's suffix (":add" ...); the add's key for an unknown id.
    static CString GetCacheKey(WORD askedId);
    static CString GetTemplate(WORD askedId);
};

// 522, 524, 525, 1114, 1118, 1119, 1132, 1134, 1136, 1138.
class CInstStreamMathDouble : public CInstStreamFrame {
public:
    CInstStreamMathDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
    static CString GetCacheKey(WORD typeId);
    static CString GetTemplate(WORD typeId);
};

// 318 to 321 and 1123; 322 to 325 build as 318 to 321.
class CInstStreamCompare : public CInstStreamFrame {
public:
    CInstStreamCompare(WORD typeId, CInstCustom* pParent, const float* pPosition);
    static WORD GetBuiltAsId(WORD askedId);
    static CString GetCacheKey(WORD askedId);
    static CString GetTemplate(WORD askedId);
};

// 1124 to 1128.
class CInstStreamCompareDouble : public CInstStreamFrame {
public:
    CInstStreamCompareDouble(WORD typeId, CInstCustom* pParent, const float* pPosition);
    static CString GetCacheKey(WORD typeId);
    static CString GetTemplate(WORD typeId);
};

// 43.
class CInstStreamCos1 : public CInstStreamFrame {
public:
    CInstStreamCos1(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// 1146.
class CInstStreamCos1Double : public CInstStreamFrame {
public:
    CInstStreamCos1Double(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

CString GetCos1Template();
CString GetCos1DoubleTemplate();
