#pragma once
// Type rules of stream connectors: which types are fixed (mono or poly) and which generic, the type a
// generic connector takes from a set-type wave, and the value kind (float, double, boolean) of a lane.

// Mono or poly stream types: a connector of one of these has a definite form.
bool IsFixedStreamType(int type);
// Stream, StreamBoolean and StreamDouble.
bool IsGenericStreamType(int type);
// The form class of a sound type: Poly (5), Mono (6) or Stream (39).
int StreamTypeClass(int type);
// The type a connector declared with a generic stream type takes from a set-type wave of type t;
// any other declared type is answered unchanged.
int AdaptedStreamType(int declared, int t);

enum class EStreamValueKind { None, Float, Double, Boolean };
// The lane kind of a stream type; None for every other type (Template and 0 included).
EStreamValueKind GetStreamValueKind(int type);

// The stream types, Template and none take part in stream forwarding.
bool IsStreamForwardingType(int type);
// String, Float, Int, Boolean and Value outputs keep a stream constant when they feed a stream.
bool IsValueOutputType(int type);
