#pragma once
// Descriptors of the maths components whose current type ids lie past the catalogue: the circular
// two-operand faces and the inline one-operand faces. Main thread, while the descriptor table is built.

class CInstSymbolTable;

// Fills those of the slots 1042 to 1047, 1166, 1168, 1170, 1172, 1194 and 1199 that lie in firstId to
// lastId, so each table builder makes only its own ids.
void BuildAllMathsSymbols(CInstSymbolTable& table, int firstId, int lastId);
