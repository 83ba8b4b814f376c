#pragma once
// What the editor creates to show or edit a connector's value: the creation code of a connector
// type and the toolbox entries some codes name.

// A component type id (above 0), a toolbox read-out (-type, or type 1110 for -7 and -51), a
// module output of the type (-(2000 + type)); 0 for a type without a read-out.
int ConnectorTypeToComponentType(int connectorType);

// The toolbox entry that a negative code of the table names; null for any other code.
const char* ReadoutEntryName(int code);

// Creation codes below this are module output connectors of type -code - 2000.
constexpr int kModuleOutputCodeBase = -2000;
