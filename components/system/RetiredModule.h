#pragma once
// Components of retired types. Each is read from its old record into a module (id 1) built from a
// built-in replacement ("MODULE" resource), keeps the old values the replacement needs and is saved
// as that ordinary module, so a schematic is upgraded the first time it is saved again.

#include "core/InstCustom.h"

class CInstDeprecated : public CInstCustom {
public:
    // Throws CInstLoadError when the replacement resource is missing or unreadable.
    CInstDeprecated(WORD typeId, CInstCustom* pParent, const float* pPosition);

    WORD GetDeprecatedTypeId() const { return m_deprecatedTypeId; }
    float GetStoredX() const { return m_storedX; }
    float GetStoredY() const { return m_storedY; }

    // The base record, then the rest of the old record by retired id.
    void Load(CArchive& ar, short version) override;
    // Carries the old values into the replacement; the module's own Init is not run.
    void Init() override;
    // A loaded link may use any connector index the old type had: the module grows untyped
    // inputs or outputs up to it, so the wiring survives the load and the next save.
    bool GrowConnectorForLink(bool bOutput, int index) override;
    void NoteLoadedLink(bool bKept) override;

    // The "MODULE" resource that replaces a retired type id; 4500 for any id without its own.
    static WORD GetReplacementResource(WORD retiredTypeId);

private:
    CInst* FindContained(WORD typeId) const;
    // LoadData of the first contained component of the type; a replacement without it cannot read
    // the old record.
    void LoadContainedData(WORD typeId, CArchive& ar, short version);
    void LoadBoundaryEntries(CArchive& ar, short version);
    void InitDragPosition();
    void TriggerInput(int index, bool onlyWhenLinked);

    WORD m_deprecatedTypeId;
    float m_storedX = 0.0f;
    float m_storedY = 0.0f;
    bool m_readingReplacement = false;
};

// Registers the replacement resources 4500 to 4610, once per process. Main thread.
void RegisterRetiredModules();
