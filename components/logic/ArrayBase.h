#pragma once
// The base of the array components: the element kind, the adaptive connectors that show it, and the
// rule by which links and the user's type choices give the kind. Each class names its adaptive
// connectors in the order in which their links decide the kind. Main thread for link and type changes;
// the kind is read on whatever thread delivers triggers and requests.

#include <span>
#include <vector>

#include "components/logic/ArrayElements.h"
#include "core/Inst.h"

class CArchive;

// An adaptive connector: input or output, its index, and whether it carries the array type (else the
// element type).
struct SArrayConnector {
    bool bInput;
    int index;
    bool bArray;
};

class CInstArrayBase : public CInst {
public:
    int GetElementKind() const { return m_elementKind; }

    void OnInputLinkChanged(int inputIndex) override;
    void OnOutputLinkChanged(int outputIndex) override;
    // Only adaptive connectors and types of their list; a new kind frees the kept objects first.
    void SetInputType(int index, int connectorType) override;
    void SetOutputType(int index, int connectorType) override;
    bool CanOutputTakeType(int outputIndex) override;
    bool CanInputTakeType(int inputIndex) override;
    std::vector<int> GetInputTypes(int index) override;
    std::vector<int> GetOutputTypes(int index) override;

protected:
    CInstArrayBase(WORD builtAsId, CInstCustom* pParent, const float* pPosition,
                   std::span<const SArrayConnector> adaptive);

    // Drops the objects kept in the current kind.
    virtual void FreeArrays() = 0;

    // An untyped component takes the kind of the first adaptive connector whose link has an admissible
    // type; then every adaptive connector shows the kind.
    void ResolveElementKind();
    // Frees the kept objects when the kind changes, takes the kind and resolves.
    void ChangeElementKind(int kind);
    // The element type an older type id fixes, applied when the component has its connectors.
    void StartWithKind(int kind);
    // A kind stored as a connector type; a code that is no element kind reads as untyped.
    static int ReadElementKind(CArchive& ar);
    static int ToElementKind(int storedKind);

    int m_elementKind = kElementUntyped;

private:
    const SArrayConnector* Find(bool bInput, int index) const;
    void SetChosenType(const SArrayConnector* pConnector, int connectorType);

    std::span<const SArrayConnector> m_adaptive;
};
