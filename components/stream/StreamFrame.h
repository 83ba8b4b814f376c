#pragma once
// CInstStreamFrame: the base of the stream components whose per-sample work is a fixed assembler
// text of their class. The text is assembled once per cache key for the whole process; every
// instance clones the cached module and binds the addresses of its own data cells into the clone,
// so parameter changes rewrite cells and never reassemble. Stream names in the texts are positional
// ("in0", "out2"), whatever the connectors are labelled.
//
// Constructed, initialised and destroyed on the main thread; cells are written by the thread that
// delivers a trigger, MIDI event or rate change.

#include <vector>

#include "engine/StreamBase.h"
#include "platform/mfc/CString.h"

// A numeric piece of a template: the format filled with a class constant ("%d" or "%.10f").
CString FormatTemplatePiece(const char* pszFormat, int value);
CString FormatTemplatePiece(const char* pszFormat, double value);

// The table functions of a phase in cycles: the index text leaves round(in0 x 65536) & 65535 of each
// lane in the variable "tmp" (as byte offsets of doubles in the Double texts, which it opens with
// their stream declarations); the read text loads the four entries of the named table into out0.
CString GetTableIndexText(bool bDouble);
CString GetTableReadText(bool bDouble, const char* pszTable);

class CInstStreamFrame : public CInstStreamBase {
public:
    // Connectors from the descriptor of typeId; name and description from the two string resources.
    CInstStreamFrame(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId, UINT descriptionId);
    ~CInstStreamFrame() override;

    CString GetName() override;
    CString GetDescription() override;

    UINT GetNameId() const { return m_nameId; }
    UINT GetDescriptionId() const { return m_descriptionId; }

protected:
    using TemplateFn = CString (*)();
    // The cached module of the key, else the template assembled and cached under it; the component
    // gets its own clone. The template is put together only on a cache miss. Nothing without an
    // engine. True when the component now has a module.
    bool BuildCode(const CString& key, TemplateFn pfnTemplate);
    // A cell of at least nBytes (rounded up to 16), 16-byte aligned and zeroed; freed with the
    // component.
    void* AllocateCell(size_t nBytes);
    // Patches every reference to the external constant with the cell's address; nothing without a
    // module or a reference.
    void BindCell(const char* pszName, const void* pCell);

    CString InputVariableName(int index) const override;
    CString OutputVariableName(int index) const override;
    // The fixed texts' constants sit once per class in a block; cells live outside the block.
    bool SharesReadOnlyVariables() const override { return true; }

private:
    UINT m_nameId;
    UINT m_descriptionId;
    std::vector<void*> m_cells;
};
