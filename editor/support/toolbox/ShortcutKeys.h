#pragma once
// Keys that insert a component type: the table of shortcuts and the text form of a key.

#include "platform/mfc/CString.h"

struct CShortcutKey {
    int m_code = -1;   // virtual-key code, -1 none
    BYTE m_bShift = 0;
    BYTE m_bControl = 0;
    BYTE m_bAlt = 0;

    bool operator==(const CShortcutKey& other) const
    {
        return m_code == other.m_code && m_bShift == other.m_bShift && m_bControl == other.m_bControl &&
               m_bAlt == other.m_bAlt;
    }
};

struct SShortcutEntry {
    int m_typeId = 0;
    CShortcutKey m_key;
};

// Fills the table once: the sixteen letters, or "quick.setting" of the user's Settings folder when
// it can be read. Outside run mode 0 the table stays empty. UI thread.
void LoadShortcutTable();
// Tests only: the table is filled again on the next lookup.
void ResetShortcutTableForTest();

CShortcutKey GetShortcutForType(int typeId);
const SShortcutEntry* FindShortcutEntry(const CShortcutKey& key);
int GetTypeForShortcut(const CShortcutKey& key);   // -1 when no entry has the key

// "CTRL+SHIFT+S" and the like; a second key gives code -1.
CShortcutKey ParseShortcut(const CString& text);
CString FormatShortcut(const CShortcutKey& key);
// The virtual-key constant's name without "VK_", "" for letters, digits and unnamed codes.
CString GetKeyName(int code);
