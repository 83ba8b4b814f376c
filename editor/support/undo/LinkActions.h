#pragma once
// Actions on connectors and links. Connectors are named by a combined index: the inputs first, then
// the outputs.

#include <vector>

#include "editor/SchematicLink.h"
#include "editor/support/undo/Action.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CConnectorIn;
class CConnectorOut;
class CLink;
class CStateData;

// A command of the connector list window or of a script component's edge: "*Add" or "*Delete",
// quiet with "$" in it; "*MoveUp" and "*MoveDn" when the connector can move. Null for anything else.
CSchematicAction* MakeConnectorCommandAction(CSchematicViewport* pViewport, const CSchematicItem& item, int index,
                                             const CString& command);

class CSchematicActionAddConnector : public CSchematicAction {
public:
    // index: after which connector; -1 in front of the inputs, -2 in front of the outputs.
    CSchematicActionAddConnector(CSchematicViewport* pViewport, const CSchematicItem& item, int index);
    ~CSchematicActionAddConnector() override { DropHeld(); }
    CString GetName() const override { return "Add Connector"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    void DropHeld();

    CSchematicItem m_item;
    int m_index;
    CConnectorIn* m_pHeldIn = nullptr;
    CConnectorOut* m_pHeldOut = nullptr;
};

class CSchematicActionDeleteConnector : public CSchematicAction {
public:
    CSchematicActionDeleteConnector(CSchematicViewport* pViewport, const CSchematicItem& item, int index);
    ~CSchematicActionDeleteConnector() override;
    CString GetName() const override { return "Delete Connector"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CSchematicItem m_item;
    int m_index;
    CConnectorIn* m_pHeldIn = nullptr;
    CConnectorOut* m_pHeldOut = nullptr;
};

class CSchematicActionMoveConnector : public CSchematicAction {
public:
    CSchematicActionMoveConnector(CSchematicViewport* pViewport, const CSchematicItem& item, int index, bool up);
    CString GetName() const override { return "Move Connector"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CSchematicItem m_item;
    int m_index;
    bool m_up;
};

class CSchematicActionRenameConnector : public CSchematicAction {
public:
    CSchematicActionRenameConnector(CSchematicViewport* pViewport, const CSchematicItem& item, int index,
                                    const CString& name);
    CString GetName() const override { return "Rename Connector"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override { m_item.SetConnectorName(m_index, m_newName); }
    void Undo() override { m_item.SetConnectorName(m_index, m_oldName); }
    void Redo() override { Do(); }

private:
    CSchematicItem m_item;
    int m_index;
    CString m_newName;
    CString m_oldName;
};

class CSchematicActionChangeConnectorType : public CSchematicAction {
public:
    CSchematicActionChangeConnectorType(CSchematicViewport* pViewport, const CSchematicItem& item, int index,
                                        int type);
    CString GetName() const override { return "Change Connector Type"; }
    bool NeedsRecompile() const override;
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    void RelinkPhase(int type) override;
    void RetriggerPhase(int type) override;

private:
    bool IsWireless() const;

    CSchematicItem m_item;
    int m_index;
    int m_oldType;
    int m_newType;
    CString m_savedWirelessName;
    int m_savedWirelessType = 0;
};

class CSchematicActionAddLink : public CSchematicAction {
public:
    CSchematicActionAddLink(CSchematicViewport* pViewport, const CSchematicLinkEnds& record, bool noRefresh);
    ~CSchematicActionAddLink() override;
    CString GetName() const override { return "Add Link"; }
    bool SkipsRefresh() const override { return CSchematicAction::SkipsRefresh() || m_noRefresh; }
    bool NeedsRecompile() const override;
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override;
    void RelinkPhase(int type) override;
    void RetriggerPhase(int type) override;

private:
    CSchematicLinkEnds m_record;
    bool m_noRefresh;
    int m_inputBefore = 0, m_inputAfter = 0, m_outputBefore = 0, m_outputAfter = 0;
    CLink* m_pHeld = nullptr;
    CStateData* m_pTargetData = nullptr;
};

class CSchematicActionDeleteLink : public CSchematicAction {
public:
    CSchematicActionDeleteLink(CSchematicViewport* pViewport, const CSchematicLinkEnds& record);
    ~CSchematicActionDeleteLink() override;
    CString GetName() const override { return "Delete Link"; }
    bool NeedsRecompile() const override;
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    void RelinkPhase(int type) override;
    void RetriggerPhase(int type) override;

private:
    CSchematicLinkEnds m_record;
    CLink* m_pHeld = nullptr;
    int m_inputBefore = 0, m_inputAfter = 0, m_outputBefore = 0, m_outputAfter = 0;
};

class CSchematicActionMoveLink : public CSchematicAction {
public:
    // The last link of the from input moves to the to input; the same input turns it to the front.
    CSchematicActionMoveLink(CSchematicViewport* pViewport, const CSchematicItem& from, int fromInput,
                             const CSchematicItem& to, int toInput);
    CString GetName() const override { return "Move Link"; }
    bool NeedsRecompile() const override;
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    void RelinkPhase(int type) override;
    void RetriggerPhase(int type) override;

private:
    bool SameInput() const { return m_from == m_to && m_fromInput == m_toInput; }

    CSchematicItem m_from;
    CSchematicItem m_to;
    int m_fromInput;
    int m_toInput;
    // Where the moved link stood before the move: the move resets its output order and puts it
    // last in its module's list, and undo puts both back so the schematic saves as before.
    BYTE m_oldFromOrder = 0;
    size_t m_oldListIndex = 0;
    bool m_haveOldPlace = false;
};

class CSchematicActionChangeLinkPoints : public CSchematicAction {
public:
    // Points in view pixels at the viewport's zoom now.
    CSchematicActionChangeLinkPoints(CSchematicViewport* pViewport, const CSchematicLink& link,
                                     std::vector<Gdiplus::PointF> oldPoints, std::vector<Gdiplus::PointF> newPoints);
    CString GetName() const override { return "Change Link Points"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override { Apply(m_new); }
    void Undo() override { Apply(m_old); }
    void Redo() override { Do(); }

private:
    void Apply(const std::vector<Gdiplus::PointF>& points);

    CSchematicLink m_link;
    std::vector<Gdiplus::PointF> m_old;
    std::vector<Gdiplus::PointF> m_new;
    float m_zoom;
};

class CSchematicActionChangeLinkForcedStraight : public CSchematicAction {
public:
    CSchematicActionChangeLinkForcedStraight(CSchematicViewport* pViewport, const CSchematicLink& link, bool oldFlag,
                                             bool newFlag);
    CString GetName() const override { return "Change Link Curved state"; }
    CSchematicAction* Clone(const CSchematicItem& from, const CSchematicItem& to) const override;
    void Do() override { m_link.SetForcedStraight(m_new); }
    void Undo() override { m_link.SetForcedStraight(m_old); }
    void Redo() override { Do(); }

private:
    CSchematicLink m_link;
    bool m_old;
    bool m_new;
};

// The link found again in a synchronised module: the same ends at the mapped items.
CSchematicLink RetargetLink(const CSchematicLink& link, const CSchematicItem& from, const CSchematicItem& to);
