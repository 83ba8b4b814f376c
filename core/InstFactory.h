#pragma once
// The component factory: one creator per type id, and creation, reading and cloning of components.
// Components are created, read and cloned on the thread that loads the schematic (main thread).

#include <stdexcept>

#include "platform/win32/Types.h"

class CArchive;
class CInst;
class CInstCustom;

// Highest type id plus one; ids at or above it have no creator.
constexpr int kInstCreatorCount = 1200;

// Builds one component for typeId in pParent at pPosition (x then y in grid units, null: origin).
// The component is not put into pParent's contents. An error of the constructor passes on after
// the memory is freed.
using InstCreatorFn = CInst* (*)(WORD typeId, CInstCustom* pParent, const float* pPosition);

// The 1200-entry creation table, built on the first call. Main thread.
InstCreatorFn* GetInstCreatorTable();
// Empties the table and stores every creator. Only GetInstCreatorTable calls it.
void BuildInstCreatorTable(InstCreatorFn* pTable);

// A new component of typeId with its type's connectors and its class's defaults, nothing loaded;
// null for an id without a creator. The caller owns it. Main thread.
CInst* CreateInstById(DWORD typeId, CInstCustom* pParent, const float* pPosition);

// Reads one component record (16-bit type id, then the class's own record); null for an id without
// a creator, after consuming the id's two bytes only. Archive errors pass on; a component whose
// Load throws is deleted before the error passes. The caller owns the result. Main thread.
CInst* ReadInstFromArchive(CArchive& ar, WORD version, CInstCustom* pParent);

// The same for a record that must hold a component (the plug-in's root module): an id without a
// creator raises the type-not-found error instead of answering null. Main thread.
CInst* ReadRequiredInstFromArchive(CArchive& ar, WORD version, CInstCustom* pParent);

// The error that ends a schematic load at a type id without a creator:
// "Schematic Load: Type (%d) not found", the id as a signed 16-bit number.
std::runtime_error MakeTypeNotFoundError(short typeId);

// A copy of pInst made by saving and loading it in memory (links to it are not copied); with pTarget
// the copy gets pTarget's component count as its index and is appended to pTarget's contents, else
// the caller owns it. Null for a null pInst. Main thread.
CInst* CloneInst(CInst* pInst, CInstCustom* pTarget);
