#pragma once
// The undo snapshots of the value components: each holds the one value a user change replaces.
// The schematic window keeps them in its change-data undo actions and hands them back to SetData.

#include "components/stream/MultiLineStateData.h"
#include "platform/gdiplus/GdiplusTypes.h"

// Kind tells snapshots of the same value type apart, so a component takes only its own.
template <class T, int Kind>
class TValueStateData : public CStateData {
public:
    explicit TValueStateData(const T& value = T()) : m_value(value) {}
    CStateData* Clone() const override { return new TValueStateData(*this); }
    T m_value;
};

using CEditStateData = TValueStateData<CString, 0>;            // the text of an edit box
using CColorEditStateData = TValueStateData<Gdiplus::ARGB, 1>; // a colour
using CColorDialogStateData = TValueStateData<COLORREF, 2>;   // a Windows RGB value
using CFileDialogStateData = TValueStateData<CString, 3>;     // a file path
using CFolderDialogStateData = TValueStateData<CString, 4>;   // a folder
