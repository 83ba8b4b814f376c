#pragma once
// The state machine component (268): a finite state machine written as text on its String input.
// Int events on input 0 move it along the current state's transitions; output 0 reports the current
// state number, output 1 whether the last definition read to its very end. A trigger on input 2
// returns to the first state declared. Definition text: statements "s N;" (declare state N; the
// transitions that follow are its own) and "A -> B;" (event A goes to state B); white space may
// stand before every token. Everything runs on the thread that delivers the trigger or the request.

#include <memory>
#include <vector>

#include "core/Inst.h"

class CSMachTransition {
public:
    CSMachTransition(int input, int target) : m_input(input), m_target(target) {}
    virtual ~CSMachTransition() = default;

    int m_input;    // event value that selects it
    int m_target;   // number of the state to go to
};

class CSMachState {
public:
    explicit CSMachState(int id) : m_id(id) {}
    virtual ~CSMachState() = default;
    CSMachState(const CSMachState&) = delete;
    CSMachState& operator=(const CSMachState&) = delete;

    void AddTransition(int input, int target)
    {
        m_transitions.push_back(std::make_unique<CSMachTransition>(input, target));
    }

    int m_id;
    std::vector<std::unique_ptr<CSMachTransition>> m_transitions;
};

class CInstStateMachine : public CInst {
public:
    CInstStateMachine(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstStateMachine() override;

    CString GetName() override;
    CString GetDescription() override;
    // Reads the definition of input 1 with a new trigger id.
    void Init() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    // 0 event, 1 new definition, 2 reset.
    void L2R_TriggerId(DWORD id, int index) override;

    // Replaces the machine by the one the text declares; the statements before a faulty one stay in
    // force. Fires output 1 with a new trigger id. The reported state number is left as it was.
    void ParseDefinition(const CString& text);

    const std::vector<std::unique_ptr<CSMachState>>& GetStates() const { return m_states; }
    const CSMachState* GetCurrentState() const { return m_pCurrentState; }
    const CSMachState* GetInitialState() const { return m_pInitialState; }
    int GetCurrentStateId() const { return m_currentStateId; }
    bool IsDefinitionValid() const { return m_bDefinitionValid != 0; }

    // The definition grammar; each parse builds its own, so parses share nothing.
    class calculator;

private:
    void OnEvent(DWORD id);
    void OnReset(DWORD id);

    std::vector<std::unique_ptr<CSMachState>> m_states;
    CSMachState* m_pCurrentState = nullptr;
    CSMachState* m_pInitialState = nullptr;
    int m_currentStateId = 0;
    BYTE m_bDefinitionValid = 0;
};
