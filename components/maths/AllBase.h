#pragma once
// CInstAllBase, the base of the type-adapting components: their connector types follow what is linked
// and what the user chose, always landing on one of the class's admissible type combinations.
// Also CAllResultCache, the per-trigger-id result object that the array-answering classes keep.
//
// Link changes, type choices, loading and saving run on the thread that edits or loads the schematic.
// Value requests of the subclasses run on whichever thread pulls values.

#include <vector>

#include "core/Inst.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"

// One connector type per connector: the inputs in index order, then the outputs.
using CTypeCombination = std::vector<int>;
using CTypeCombinationList = std::vector<CTypeCombination>;

class CInstAllBase : public CInst {
public:
    // Registers for Init once the start-up schematic is loaded; no resolution runs here.
    CInstAllBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAllBase() override;

    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // Does nothing; subclasses may take their types from the links here.
    void Init() override;
    void OnInputLinkChanged(int inputIndex) override;
    void OnOutputLinkChanged(int outputIndex) override;
    // The user's (or the loader's) choice; Template releases it. Ignored for a connector that is out of
    // range, not selectable, or for a type it does not admit.
    void SetInputType(int index, int connectorType) override;
    void SetOutputType(int index, int connectorType) override;
    // The distinct types the connector takes over the combinations: Template first, then ascending ids.
    std::vector<int> GetInputTypes(int index) override;
    std::vector<int> GetOutputTypes(int index) override;

    // ---- appended virtual operations --------------------------------------------------------------
    // The class's list, built once on first use and shared by every component of the class; the order
    // decides ties.
    virtual const CTypeCombinationList& GetTypeCombinations() = 0;
    // After a link change or type choice changed connector types. Base: nothing.
    virtual void OnTypesChanged(DWORD id);
    // Right after OnTypesChanged when the change came from a type choice. Base: fires output 0.
    virtual void OnTypeChosen(DWORD id);

    // ---- resolution -------------------------------------------------------------------------------
    // Works out every connector type; takeLinkTypes reads the linked types of non-fixed connectors.
    // changedIndex is a combined position (inputs, then outputs), -1 for none. True on any change.
    bool ResolveConnectorTypes(bool takeLinkTypes, int changedIndex);
    // Scores every combination against wanted and applies the best (ties to the earliest).
    bool ChooseTypeCombination(const std::vector<int>& wanted, int changedIndex);

    // Fires output 0 of pInst with the trigger's id, whatever input it arrived at; nothing without an
    // output. The trigger handler of most type-adapting and many plain components.
    static void ForwardTrigger(CInst* pInst, DWORD id, int inputIndex);

    // Record variants: the base data from file version 170 on, else only a resolution.
    void LoadDataFrom170(CArchive& ar, short version);
    // The base data when m_bTypesSaved is set, else only a resolution.
    void LoadDataIfTyped(CArchive& ar, short version);

    const std::vector<int>& GetFixedInputs() const { return m_fixedInputs; }
    const std::vector<int>& GetFixedOutputs() const { return m_fixedOutputs; }
    bool AreTypesSaved() const { return m_bTypesSaved != 0; }

protected:
    // For older type ids: the input takes the type and keeps it when links change.
    void FixInputType(int index, int connectorType);
    // The admissible types at a combined position.
    std::vector<int> GetPositionTypes(int position);
    bool IsFixedInput(int index) const;
    bool IsFixedOutput(int index) const;

    std::vector<int> m_fixedInputs;
    std::vector<int> m_fixedOutputs;
    // Whether the component's record carries the type data; older ids clear it.
    BYTE m_bTypesSaved = 1;

private:
    void LoadTypes(CArchive& ar, short version);
    // The common tail of both link notices: Template first, resolve, tell on change.
    void ResolveAfterLinkChange(int position);
    void AfterTypeChoice(int position, int before);
};

// A kept array or area result, owned by one pointer and a kind tag and tied to the trigger id that
// computed it. The object stays valid until a request of another id or kind, or destruction.
class CAllResultCache {
public:
    enum EKind { kNone = 0, kFloatArray = 1, kIntArray = 2, kStringArray = 3, kPointArray = 4, kArea = 5 };

    CAllResultCache() = default;
    ~CAllResultCache() { Free(); }
    CAllResultCache(const CAllResultCache&) = delete;
    CAllResultCache& operator=(const CAllResultCache&) = delete;

    // True when the result of this id and kind is already there.
    bool IsCached(DWORD id, int kind) const { return m_id == id && m_kind == kind && m_pResult; }
    // Stores the id, replaces a result of another kind, and answers the emptied object of the kind.
    std::vector<float>& PrepareFloats(DWORD id) { return Prepare<std::vector<float>>(id, kFloatArray); }
    std::vector<int>& PrepareInts(DWORD id) { return Prepare<std::vector<int>>(id, kIntArray); }
    std::vector<CString>& PrepareStrings(DWORD id) { return Prepare<std::vector<CString>>(id, kStringArray); }
    std::vector<Gdiplus::PointF>& PreparePoints(DWORD id)
    {
        return Prepare<std::vector<Gdiplus::PointF>>(id, kPointArray);
    }
    Gdiplus::RectF& PrepareArea(DWORD id) { return Prepare<Gdiplus::RectF>(id, kArea); }

    // The kept object when it is of the kind, else null.
    std::vector<float>* Floats() { return Get<std::vector<float>>(kFloatArray); }
    std::vector<int>* Ints() { return Get<std::vector<int>>(kIntArray); }
    std::vector<CString>* Strings() { return Get<std::vector<CString>>(kStringArray); }
    std::vector<Gdiplus::PointF>* Points() { return Get<std::vector<Gdiplus::PointF>>(kPointArray); }
    Gdiplus::RectF* Area() { return Get<Gdiplus::RectF>(kArea); }

    int GetKind() const { return m_kind; }
    DWORD GetTriggerId() const { return m_id; }
    void Free();

    // The typed forms of the above, for code generic over the element type; T matches the kind.
    template <class T> T& Prepare(DWORD id, int kind);
    template <class T> T* Get(int kind) { return m_kind == kind ? static_cast<T*>(m_pResult) : nullptr; }

private:

    void* m_pResult = nullptr;
    int m_kind = kNone;
    DWORD m_id = static_cast<DWORD>(-1);
};
