#pragma once
// Message maps: a class's table of messages, commands and notifications to member functions,
// searched from the class up to CWnd before the virtual handlers. The ON_WM_* entries name the
// handlers the window procedure already calls by their virtual names, so they only document them.

#include "platform/win32/Types.h"

class CWnd;
struct NMHDR;

enum AfxSig : UINT {
    AfxSig_end = 0,
    AfxSig_lwl,          // LRESULT (WPARAM, LPARAM): ON_MESSAGE, ON_REGISTERED_MESSAGE
    AfxSig_vv,           // void (): ON_COMMAND, ON_CONTROL and the ON_BN_, ON_EN_, ON_CBN_ forms
    AfxSig_vw,           // void (UINT id): ON_COMMAND_RANGE, ON_CONTROL_RANGE
    AfxSig_vNMHDRpl,     // void (NMHDR*, LRESULT*): ON_NOTIFY
    AfxSig_virtual,      // ON_WM_*: the virtual handler, called by the window procedure
};

using AFX_PMSG = void (CWnd::*)();

// The member of the entry's signature (nSig says which is set).
union AFX_PMSGS {
    AFX_PMSG vv;
    void (CWnd::*vw)(UINT);
    LRESULT (CWnd::*lwl)(WPARAM, LPARAM);
    void (CWnd::*notify)(NMHDR*, LRESULT*);
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;      // WM_COMMAND and WM_NOTIFY: the notification code
    UINT nID;        // and the control ids, nID to nLastID
    UINT nLastID;
    UINT nSig;
    AFX_PMSGS pfn;
    const UINT* pnRegistered = nullptr;   // ON_REGISTERED_MESSAGE: the variable holding the number
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Leaves the access protected, as MFC's does.
#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                    \
    {                                                                                  \
        typedef theClass ThisClass;                                                    \
        typedef baseClass TheBaseClass;                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                            \
    {0, 0, 0, 0, AfxSig_end, {nullptr}, nullptr}                                       \
    }                                                                                \
    ;                                                                                \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                              \
    }

#define QN_PMSG(member, type, fn) {.member = static_cast<type>(&ThisClass::fn)}

#define ON_MESSAGE(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, 0, AfxSig_lwl, QN_PMSG(lwl, LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn), nullptr},
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    {0xC000, 0, 0, 0, AfxSig_lwl, QN_PMSG(lwl, LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn), &(nMessageVariable)},
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, QN_PMSG(vv, void (CWnd::*)(), memberFxn), nullptr},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                              \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_vw, QN_PMSG(vw, void (CWnd::*)(UINT), \
                                                                                          memberFxn), nullptr},
#define ON_CONTROL(code, id, memberFxn)                                                                       \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv,              \
     QN_PMSG(vv, void (CWnd::*)(), memberFxn), nullptr},
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                                                         \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_vw,          \
     QN_PMSG(vw, void (CWnd::*)(UINT), memberFxn), nullptr},
#define ON_NOTIFY(code, id, memberFxn)                                                                        \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vNMHDRpl,         \
     QN_PMSG(notify, void (CWnd::*)(NMHDR*, LRESULT*), memberFxn), nullptr},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(0 /* BN_CLICKED */, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(5 /* BN_DOUBLECLICKED */, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(0x0300 /* EN_CHANGE */, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(0x0400 /* EN_UPDATE */, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(0x0100 /* EN_SETFOCUS */, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(0x0200 /* EN_KILLFOCUS */, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(0x0501 /* EN_MAXTEXT */, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(1 /* CBN_SELCHANGE */, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(7 /* CBN_DROPDOWN */, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(8 /* CBN_CLOSEUP */, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(5 /* CBN_EDITCHANGE */, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(0 /* STN_CLICKED */, id, memberFxn)

// The virtual handlers' entries.
#define QN_ON_VIRTUAL {0, 0, 0, 0, AfxSig_virtual, {nullptr}, nullptr},
#define ON_WM_CREATE() QN_ON_VIRTUAL
#define ON_WM_DESTROY() QN_ON_VIRTUAL
#define ON_WM_CLOSE() QN_ON_VIRTUAL
#define ON_WM_PAINT() QN_ON_VIRTUAL
#define ON_WM_ERASEBKGND() QN_ON_VIRTUAL
#define ON_WM_SIZE() QN_ON_VIRTUAL
#define ON_WM_MOVE() QN_ON_VIRTUAL
#define ON_WM_SHOWWINDOW() QN_ON_VIRTUAL
#define ON_WM_ACTIVATE() QN_ON_VIRTUAL
#define ON_WM_TIMER() QN_ON_VIRTUAL
#define ON_WM_MOUSEMOVE() QN_ON_VIRTUAL
#define ON_WM_MOUSEWHEEL() QN_ON_VIRTUAL
#define ON_WM_MOUSELEAVE() QN_ON_VIRTUAL
#define ON_WM_LBUTTONDOWN() QN_ON_VIRTUAL
#define ON_WM_LBUTTONUP() QN_ON_VIRTUAL
#define ON_WM_LBUTTONDBLCLK() QN_ON_VIRTUAL
#define ON_WM_RBUTTONDOWN() QN_ON_VIRTUAL
#define ON_WM_RBUTTONUP() QN_ON_VIRTUAL
#define ON_WM_RBUTTONDBLCLK() QN_ON_VIRTUAL
#define ON_WM_MBUTTONDOWN() QN_ON_VIRTUAL
#define ON_WM_MBUTTONUP() QN_ON_VIRTUAL
#define ON_WM_KEYDOWN() QN_ON_VIRTUAL
#define ON_WM_KEYUP() QN_ON_VIRTUAL
#define ON_WM_SYSKEYDOWN() QN_ON_VIRTUAL
#define ON_WM_SYSKEYUP() QN_ON_VIRTUAL
#define ON_WM_CHAR() QN_ON_VIRTUAL
#define ON_WM_SYSCHAR() QN_ON_VIRTUAL
#define ON_WM_MBUTTONDBLCLK() QN_ON_VIRTUAL
#define ON_WM_SETFOCUS() QN_ON_VIRTUAL
#define ON_WM_KILLFOCUS() QN_ON_VIRTUAL
#define ON_WM_SETCURSOR() QN_ON_VIRTUAL
#define ON_WM_CAPTURECHANGED() QN_ON_VIRTUAL
#define ON_WM_HSCROLL() QN_ON_VIRTUAL
#define ON_WM_VSCROLL() QN_ON_VIRTUAL
#define ON_WM_CONTEXTMENU() QN_ON_VIRTUAL
#define ON_WM_CTLCOLOR() QN_ON_VIRTUAL
#define ON_WM_INITMENUPOPUP() QN_ON_VIRTUAL
#define ON_WM_NCDESTROY() QN_ON_VIRTUAL
