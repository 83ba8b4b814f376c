#pragma once
// The type-id table: which class each component type id creates. Ids 1 to 1199 are in use; 880 of
// them have a class, shared by 515 classes (a class answering several ids has one creator for all).
// The id a component is built as is its class's business (its constructor keeps, fixes or maps the
// asked id). The table is constant data, so any thread may read it.

#include <span>

#include "core/InstFactory.h"

struct STypeIdRow {
    WORD firstId;
    WORD lastId;
    const char* pszClass;
    // The source folder whose code fills the class ("core", "components/maths", ...).
    const char* pszFolder;
    InstCreatorFn pfnCreate;
};

constexpr int kFilledTypeIdCount = 880;

// The rows in ascending id order, without overlaps.
std::span<const STypeIdRow> GetTypeIdRows();
// The row holding typeId; null for an id without a class.
const STypeIdRow* FindTypeIdRow(DWORD typeId);
// The class name of typeId; null for an id without a class.
const char* GetInstClassName(DWORD typeId);
